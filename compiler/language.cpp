// The table of the source language (see language.h). The texts say what the
// compiler does; where a value's meaning belongs to the simulator that loads
// the compiled files, they say so and give the built-in scenario's use.
#include "compiler/language.h"

#include "compiler/rounding.h"

namespace compactor::language {
namespace {

// Bounds of the storage widths. range_text prints exactly kI32 as "any", so a value whose range is
// the full 32 bits shows no numbers.
constexpr Range kI32{-2147483648LL, 2147483647LL};
constexpr Range kI16{-32768, 32767};
constexpr Range kU8{0, 255};
// A place along a line of at most 1000000 m.
constexpr Range kPlaces{0, 1000000};
// Sensible range of every speed value in km/h.
constexpr Range kSpeeds{0, 300};


// ---- Line description, general section.

constexpr std::string_view kLengthWords[] = {"percorso", "lunghezza"};
// For the built-in 241000 m line, the track gets cells 0 to round(248000 / 50) = 4960 and the plan
// 248001 points.
constexpr Value kLengthValues[] = {
    {.name = "length", .words = "length of the line", .unit = "m", .kept = {0, 1000000},
     .sensible = {1000, 1000000},
     .stored = "table entry 84, second number; the track gets cells 0 to round((length + 7000) / 50) "
               "and the plan one point per metre up to length + 7000",
     .meaning = "Above 1000000 m: error 1; negative: error 25. The built-in line is 241000 m long."},
};

// Progressive keys match case-sensitively on two words: "progressiva chilometrica uno" matches,
// but "Progressiva chilometrica uno" does not.
constexpr std::string_view kProgressiveOneWords[] = {"uno", "progressiva"};
constexpr std::string_view kProgressiveTwoWords[] = {"due", "progressiva"};
constexpr std::string_view kProgressiveThreeWords[] = {"tre", "progressiva"};
// One array serves all three progressive rows. Only the row decides which entry its values land in
// before ordering.
constexpr Value kProgressiveValues[] = {
    {.name = "start", .words = "position where the progressive starts", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .place = true,
     .stored = "table entries 81 to 83 (first number), the three progressives ordered by start, "
               "greatest first",
     .meaning = "Must be a multiple of 50, else error 2 once everything else is compiled."},
    {.name = "kilometre", .words = "kilometre reading at the start", .unit = "m", .kept = kI32,
     .sensible = {0, 10000000},
     .stored = "the same entry, second number (raised by 100 when the flag is 1)",
     .meaning = "111000 is km 111+000; the reading grows by one metre per metre from the start on. "
                "Must be a multiple of 50, else error 2."},
    {.name = "flag", .words = "flag: 1 adds 100 m to the kilometre reading", .kept = kI32,
     .sensible = {0, 1}, .stored = "the same entry, third number",
     .meaning = "The built-in line uses 0."},
};

// Background keys need "sfondo" and their number word, and like the progressives they match only
// in the case shown.
constexpr std::string_view kBackgroundOneWords[] = {"sfondo", "uno"};
constexpr std::string_view kBackgroundTwoWords[] = {"sfondo", "due"};
constexpr std::string_view kBackgroundThreeWords[] = {"sfondo", "tre"};
// These storage texts follow general_row's crosswise writes: "uno" goes to the first number, "tre"
// to the second and "due" to the third.
constexpr Value kBackgroundOneValues[] = {
    {.name = "background", .words = "background number", .kept = kI32, .sensible = kI32,
     .stored = "table entry 85, first number",
     .meaning = "The simulator's meaning (the scenery drawn beside the line). The built-in line uses 1."},
};
constexpr Value kBackgroundTwoValues[] = {
    {.name = "background", .words = "background number", .kept = kI32, .sensible = kI32,
     .stored = "table entry 85, third number",
     .meaning = "The simulator's meaning. The built-in line uses 0."},
};
constexpr Value kBackgroundThreeValues[] = {
    {.name = "background", .words = "background number", .kept = kI32, .sensible = kI32,
     .stored = "table entry 85, second number",
     .meaning = "The simulator's meaning. The built-in line uses 0."},
};

// These words are matched case-sensitively. The digit 4 or 9 that picks the code count is searched
// for in the key apart from these words.
constexpr std::string_view kRepetitionWords[] = {"segnali", "ripetizione"};
// The built-in 0 to 239000 passes both checks, since both are multiples of 50; an end of 239025
// would fail with error 4.
constexpr Value kRepetitionValues[] = {
    {.name = "start", .words = "start of signal repetition", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .place = true, .stored = "table entry 86, first number",
     .meaning = "Must be a multiple of 50, else error 3."},
    {.name = "end", .words = "end of signal repetition", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .place = true, .stored = "table entry 86, second number; 0 makes the code 0 (no repetition)",
     .meaning = "Must be a multiple of 50, else error 4. The simulator repeats the signals in the cab "
                "over this stretch; the built-in line repeats them from 0 to 239000 m with 4 codes."},
};

// ---- Line description, features.

constexpr std::string_view kCurveWords[] = {"curva"};
// A curve's start is a metre of the plan, not a track cell, so rule kPath yields no cell number.
constexpr Value kCurveValues[] = {
    {.name = "start", .words = "start of the curve", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kPath, .place = true,
     .stored = "the plan: straight up to this metre, then turning one step per metre",
     .meaning = "Curves must come in order of start: a curve that starts behind the plan drawn so far "
                "is drawn only from there on."},
    {.name = "length", .words = "length of the curve", .unit = "m", .kept = kI32, .sensible = {1, 100000},
     .stored = "the plan, from start to start + length",
     .meaning = "The built-in curves are 100 to 3000 m long."},
};

// "pendenza" is matched in any case, so "Pendenza" and "PENDENZA" are gradient keys too.
constexpr std::string_view kGradientWords[] = {"pendenza"};
// The kept bounds -100 to 155 are exactly the gradients whose code, gradient + 100, fits 0 to 255:
// -15 gives code 85 and 155 gives 255.
constexpr Value kGradientValues[] = {
    {.name = "position", .words = "position where the gradient begins", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kFrom, .place = true,
     .stored = "the gradient of every cell from round(position / 50) up to the next gradient row's cell",
     .meaning = "Gradient rows must come in order of position; before the first one the gradient is 0."},
    {.name = "gradient", .words = "gradient, rising positive", .unit = "‰", .kept = {-100, 155},
     .sensible = {-60, 60}, .stored = "every cell's gradient code, gradient + 100 (low 8 bits)",
     .meaning = "The built-in line uses -15 to 10."},
};

// "montagna" is matched in any case anywhere in the key field.
constexpr std::string_view kTunnelWords[] = {"montagna"};
// The example 24350 to 26350 gives first cell round(487) = 487 and last cell round(527 - 1) = 526.
// 265 is the largest tipo whose tipo - 10 fits a byte.
constexpr Value kTunnelValues[] = {
    {.name = "inizio", .words = "start of the tunnel", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kAt, .place = true, .stored = "first tunnel cell, round(inizio / 50)",
     .meaning = "Tunnels should come in order of start; at most 80."},
    {.name = "fine", .words = "end of the tunnel", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kLastBefore, .place = true, .stored = "last tunnel cell, round(fine / 50 - 1)",
     .meaning = "Must lie after the start; cells past the track's end are cut."},
    {.name = "tipo", .words = "tunnel type, plus 10 for markers", .kept = {0, 265}, .sensible = {0, 20},
     .stored = "the tunnel field of every tunnel cell: tipo, or tipo - 10 with a marker in every fourth "
               "cell when tipo is above 10; type 3 when the tunnel starts 150 m or less after the "
               "previous one's end",
     .meaning = "The type is the simulator's meaning. The built-in tunnels use 11 (type 1 with markers)."},
};

// "indicatori_v" is not found in "cartello_indicatore", whose text goes on with "e" after
// "indicator", so the board's key never matches this row.
constexpr std::string_view kIndicatorWords[] = {"indicatori_v"};
// The left bound 1638 keeps 20 × speed within 32760. The right bounds divided by 5 give exactly
// -32768 to 32767. For example, vas 140 and vad 140 make A = round(28 + 2800) = 2828.
constexpr Value kIndicatorValues[] = {
    {.name = "posizione", .words = "position of the speed indicator", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kAfter, .place = true,
     .stored = "a speed-indicator cell at round(posizione / 50 + 1)",
     .meaning = "The cell must be free (plain track or a tunnel marker), else error 21."},
    {.name = "vas", .words = "speed a, left side", .unit = "km/h", .kept = {-1638, 1638}, .sensible = kSpeeds,
     .stored = "parameter A = round(vad / 5 + 20 × vas), which must fit 16 bits (else error 25)",
     .meaning = "The simulator's meaning: the first of the three speeds the board shows. The built-in "
                "boards show 60 to 180 km/h, a not above b, b not above c."},
    {.name = "vbs", .words = "speed b, left side", .unit = "km/h", .kept = {-1638, 1638}, .sensible = kSpeeds,
     .stored = "parameter B = round(vbd / 5 + 20 × vbs)", .meaning = "The simulator's meaning: the second speed."},
    {.name = "vcs", .words = "speed c, left side", .unit = "km/h", .kept = {-1638, 1638}, .sensible = kSpeeds,
     .stored = "parameter C = round(vcd / 5 + 20 × vcs)", .meaning = "The simulator's meaning: the third speed."},
    {.name = "strisces", .words = "stripe count, left side", .kept = kI16, .sensible = {0, 3},
     .stored = "parameter D = 10 × strisces + strisced (16 bits)",
     .meaning = "The simulator's meaning. The built-in boards give 2, 1, 0 on three boards 250 to 350 m "
                "apart ahead of a lower speed."},
    {.name = "vad", .words = "speed a, right side", .unit = "km/h", .kept = {-163840, 163835},
     .sensible = kSpeeds, .stored = "parameter A, as vad / 5",
     .meaning = "The built-in boards repeat the left side's values on the right."},
    {.name = "vbd", .words = "speed b, right side", .unit = "km/h", .kept = {-163840, 163835},
     .sensible = kSpeeds, .stored = "parameter B, as vbd / 5", .meaning = "As vad."},
    {.name = "vcd", .words = "speed c, right side", .unit = "km/h", .kept = {-163840, 163835},
     .sensible = kSpeeds, .stored = "parameter C, as vcd / 5", .meaning = "As vad."},
    {.name = "strisced", .words = "stripe count, right side", .kept = kI16, .sensible = {0, 3},
     .stored = "parameter D, the units", .meaning = "As strisces."},
};

// "indicat" is a prefix, so "indicatore" satisfies it. "indicatori_vmax" lacks "cartello", so the
// indicator key does not match this row.
constexpr std::string_view kBoardWords[] = {"cartello", "indicat"};
// Boards and speed indicators share the cell rule, so a board and an indicator both at 2950 m
// contend for cell 60.
constexpr Value kBoardValues[] = {
    {.name = "position", .words = "position of the direction board", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kAfter, .place = true,
     .stored = "a direction-board cell at round(position / 50 + 1)",
     .meaning = "The cell must be free, else error 6; at most 80 boards."},
    {.name = "text", .words = "text of the board", .field = Field::kText, .kept = {0, 65535},
     .sensible = {1, 60},
     .stored = "the text of table entry 80 for the first board, 79 for the second, and so on down",
     .meaning = "Runs to the line's end and holds no comma. The built-in boards read the kilometre, "
                "\"(Km 208+500)\"; a kilometre written so is checked against the progressives."},
};

// ---- Service description, general rows.

constexpr std::string_view kCoachesWords[] = {"vetture"};
// Coaches and braked mass share entry 84 with the line length, taking its third and first numbers
// around the length's second.
constexpr Value kCoachesValues[] = {
    {.name = "coaches", .words = "number of coaches", .kept = kI32, .sensible = {1, 40},
     .stored = "table entry 84, third number",
     .meaning = "The simulator's meaning: the train's length. The built-in train has 12."},
};

// Both words must be found; "percentuale massa frenata" holds them in any case.
constexpr std::string_view kBrakedMassWords[] = {"massa", "frenata"};
constexpr Value kBrakedMassValues[] = {
    {.name = "braked mass", .words = "braked mass percentage", .unit = "%", .kept = kI32,
     .sensible = {0, 250}, .stored = "table entry 84, first number",
     .meaning = "The simulator's meaning: the train's braking power. The built-in train has 135 %."},
};

// "sabbia" is matched in any case anywhere in the key field.
constexpr std::string_view kSandWords[] = {"sabbia"};
constexpr Value kSandValues[] = {
    {.name = "sand", .words = "sand", .field = Field::kInt16, .kept = kI16, .sensible = {0, 32767},
     .stored = "table entry 86, first small number",
     .meaning = "The simulator's meaning: the sand the train carries. The built-in train has 60."},
};

constexpr std::string_view kClockWords[] = {"orologio"};
// Hours, minutes and seconds are 16-bit fields in entry 86's third to fifth small numbers.
constexpr Value kClockValues[] = {
    {.name = "hours", .words = "starting clock, hours", .unit = "h", .field = Field::kInt16, .kept = kI16,
     .sensible = {0, 23}, .stored = "table entry 86, third small number",
     .meaning = "The time of day when the scenario starts. The built-in clock starts at 16:12:40."},
    {.name = "minutes", .words = "starting clock, minutes", .unit = "min", .field = Field::kInt16,
     .kept = kI16, .sensible = {0, 59}, .stored = "table entry 86, fourth small number", .meaning = ""},
    {.name = "seconds", .words = "starting clock, seconds", .unit = "s", .field = Field::kInt16,
     .kept = kI16, .sensible = {0, 59}, .stored = "table entry 86, fifth small number", .meaning = ""},
};

// ---- Service description, features.

constexpr std::string_view kAdhesionWords[] = {"aderenza"};
// Adhesion is kept 0 to 255, the byte each cell stores.
constexpr Value kAdhesionValues[] = {
    {.name = "position", .words = "position where the adhesion begins", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kFrom, .place = true,
     .stored = "the adhesion of every cell from round(position / 50) up to the next adhesion row's cell",
     .meaning = "Adhesion rows must come in order of position; before the first one the adhesion is 0."},
    {.name = "adhesion", .words = "adhesion", .kept = kU8, .sensible = {0, 100},
     .stored = "every cell's adhesion (low 8 bits)",
     .meaning = "The simulator's meaning: how well the wheels grip. The built-in service uses 100 over "
                "the whole line."},
};

// The word stops before the final letter, so "velocita" matches, as does any key that continues
// "velocit" with some other letter.
constexpr std::string_view kSpeedWords[] = {"velocit"};
// The kept bounds -2 to 1277 are the speeds whose step round(speed / 5) fits 0 to 255. 1277 gives
// round(255.4) = 255, but 1278 gives 256; -2 gives round(-0.4) = 0, but -3 gives -1. A speed of
// 1500 gives step 300 and error 25.
constexpr Value kSpeedValues[] = {
    {.name = "position", .words = "position where the speed limit begins", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kFrom, .place = true,
     .stored = "the speed step of every cell from round(position / 50) up to the next speed row's cell",
     .meaning = "Speed rows must come in order of position; before the first one the limit is 0."},
    {.name = "speed", .words = "speed limit", .unit = "km/h", .kept = {-2, 1277}, .sensible = kSpeeds,
     .stored = "every cell's speed step, round(speed / 5), which must fit 0 to 255 (else error 25)",
     .meaning = "The line speed the driver must keep. A speed that is not a multiple of 5 is rounded "
                "to one. The built-in limits run from 70 to 180 km/h."},
};

constexpr std::string_view kStationWords[] = {"stazione"};
// In the example row, the time 16, 13, 0 is stored as (16 × 60 + 13) × 60 + 0 = 58380 seconds. A
// type-12 station of 400 m at 10000 m gets a centred platform from 9800 to 10200 m.
constexpr Value kStationValues[] = {
    {.name = "position", .words = "position of the station", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kPlatformEnd, .place = true,
     .stored = "the station's table entry (1 for the first station, 2 for the next, ...), third "
               "number; the platform and the station point follow from it",
     .meaning = "Must be a multiple of 50 (else error 8) and lie at least 800 m before the track's end."},
    {.name = "type", .words = "station type", .field = Field::kUint8, .kept = kU8, .sensible = kU8,
     .stored = "the entry's kind. Types 5 and 6: platform from position - length to position + 150, "
               "no approach codes; 7 and 8: from position - length to position + length; other types: "
               "the platform centred on the position; types 25 and above place no station point",
     .meaning = "The simulator's meaning beyond the platform. The built-in service uses 12 for most "
                "stations, 8 for the first, 2 for the last and the big stop, 28 for halts, 22 and 4."},
    {.name = "length", .words = "platform length", .unit = "m", .kept = kI32, .sensible = {100, 2000},
     .stored = "not stored; it sets the platform's start and end (table entry, first and second numbers)",
     .meaning = "Must be a multiple of 100, else error 9. The built-in platforms are 200 to 700 m long."},
    {.name = "value 4", .words = "station value 4", .field = Field::kUint8, .kept = kU8, .sensible = kU8,
     .stored = "the entry's flag",
     .meaning = "The simulator's meaning. The built-in service has 1 at two stations, the last among them."},
    {.name = "value 5", .words = "station value 5", .field = Field::kUint8, .kept = kU8, .sensible = kU8,
     .stored = "the entry's fourth byte; cleared for platforms under 600 m and for the first station",
     .meaning = "The simulator's meaning. The built-in service has 0 everywhere."},
    {.name = "value 6", .words = "platform 50 m longer", .field = Field::kUint8, .kept = kU8, .sensible = {0, 1},
     .stored = "the entry's third byte; not 0 lengthens the platform's end by 50 m (types other than 5 "
               "to 8); cleared for types 5 to 8 and for the first station",
     .meaning = "The built-in service sets it at one station."},
    {.name = "value 7", .words = "station value 7", .field = Field::kInt16, .kept = kI16, .sensible = kI16,
     .stored = "the entry's first small number",
     .meaning = "The simulator's meaning. The built-in stations mostly have 1; halts (type 28) 0."},
    {.name = "value 8", .words = "station value 8", .field = Field::kInt16, .kept = kI16, .sensible = kI16,
     .stored = "the entry's second small number",
     .meaning = "The simulator's meaning. The built-in stations mostly have 1; halts 0."},
    {.name = "value 9", .words = "station value 9", .field = Field::kUint8, .kept = kU8, .sensible = kU8,
     .stored = "the entry's first byte", .meaning = "The simulator's meaning. The built-in service has 0 everywhere."},
    {.name = "value 10", .words = "station value 10", .field = Field::kInt16, .kept = kI16, .sensible = kI16,
     .stored = "the entry's third small number",
     .meaning = "The simulator's meaning. The built-in stations have 2 to 4; halts 0."},
    {.name = "value 11", .words = "station value 11", .field = Field::kInt16, .kept = kI16, .sensible = kI16,
     .stored = "the entry's fourth small number",
     .meaning = "The simulator's meaning. The built-in stations mostly have 1; halts 0."},
    {.name = "value 12", .words = "station value 12", .field = Field::kInt16, .kept = kI16, .sensible = kI16,
     .stored = "the entry's fifth small number",
     .meaning = "The simulator's meaning. The built-in stations mostly have 1; halts 0."},
    {.name = "value 13", .words = "station value 13", .field = Field::kUint8, .kept = kU8, .sensible = kU8,
     .stored = "the entry's second byte",
     .meaning = "The simulator's meaning. The built-in service has 0 mostly, 1 at the first station, "
                "99 at the timed stop and 125 at one other station."},
    {.name = "hours", .words = "timetable time, hours", .unit = "h", .kept = kI32, .sensible = {0, 23},
     .stored = "the entry's time in seconds after midnight, (hours × 60 + minutes) × 60 + seconds",
     .meaning = "0:00:00 stands for no time. The built-in service times three stations: the departure, "
                "one stop and the arrival; the others have 0, 0, 0."},
    {.name = "minutes", .words = "timetable time, minutes", .unit = "min", .kept = kI32, .sensible = {0, 59},
     .stored = "the entry's time, as above", .meaning = ""},
    {.name = "seconds", .words = "timetable time, seconds", .unit = "s", .kept = kI32, .sensible = {0, 59},
     .stored = "the entry's time, as above", .meaning = ""},
    {.name = "name", .words = "station name", .field = Field::kText, .kept = {0, 65535}, .sensible = {1, 40},
     .stored = "the entry's text",
     .meaning = "Runs to the line's end and holds no comma. The built-in names are in capitals."},
};

// "rallentamento" is matched in any case anywhere in the key field.
constexpr std::string_view kSlowdownWords[] = {"rallentamento"};
// For the built-in slowdown at 213950 m, the start cell is round(4279 + 1) = 4280, the end cell
// round((213950 + 200) / 50 + 1) = 4284 and the warning cell round(212750 / 50 + 1) = 4256.
constexpr Value kSlowdownValues[] = {
    {.name = "x", .words = "start of the slowdown", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kAfter, .place = true,
     .stored = "a slowdown-start cell at round(x / 50 + 1); beyond 1500 m also a warning cell at "
               "round((x - 1200) / 50 + 1)",
     .meaning = "Its cells must be free, else errors 17 to 20. The compiled model then gets speed "
                "reduction points of 180 km/h around it."},
    {.name = "v", .words = "slowdown speed", .unit = "km/h", .field = Field::kInt32, .kept = kI16,
     .sensible = kSpeeds, .stored = "parameter A of the start, end and warning cells (16 bits)",
     .meaning = "The speed the train must keep over the slowdown; below 110 km/h the slowdown also gets "
                "a reduction point every 400 m along it. The built-in slowdown is 60 km/h."},
    {.name = "l", .words = "slowdown length", .unit = "m", .kept = kI32, .sensible = {50, 100000},
     .stored = "a slowdown-end cell at round((x + l) / 50 + 1)", .meaning = "The built-in slowdown is 200 m long."},
    {.name = "f_tt", .words = "slowdown value f_tt", .kept = kI16, .sensible = kI16,
     .stored = "parameter C of the start and end cells (16 bits)",
     .meaning = "The simulator's meaning. The built-in slowdown has 0."},
    {.name = "f_ta", .words = "approach cells switch", .kept = kI32, .sensible = {0, 1},
     .stored = "not 0: four approach cells before the warning cell (ignored at 1500 m or less)",
     .meaning = "The built-in slowdown has 1."},
    {.name = "d_v", .words = "slowdown value d_v", .kept = kI16, .sensible = kI16,
     .stored = "parameter B of the start, end and warning cells, when not 0",
     .meaning = "The simulator's meaning. The built-in slowdown has 60, its speed."},
};

// "segnale" must be found whole; "segnali" in a repetition key does not satisfy it.
constexpr std::string_view kSignalWords[] = {"segnale"};
// With sx 2, dx 0 and rapp 0, parameter D is 6 and the approach codes run 61 to 64. The code cells
// lie 2, 4, 6 and 8 cells before the signal cell, 100 to 400 m with 50 m cells.
constexpr Value kSignalValues[] = {
    {.name = "posizione", .words = "position of the signal", .unit = "m", .kept = kI32, .sensible = kPlaces,
     .cell = CellRule::kAfter, .place = true,
     .stored = "a signal cell at round(posizione / 50 + 1), and approach codes 2, 4, 6 and 8 cells before it",
     .meaning = "The cell must be free, else error 16."},
    {.name = "sx", .words = "left group, first value", .kept = kI16, .sensible = {0, 2},
     .stored = "parameter D = 10 × rapp + 3 × sx + dx; approach codes 10 × (3 × sx + dx) + 1 to 4",
     .meaning = "The simulator's meaning; 2 also stores tempo. Every built-in signal has 2."},
    {.name = "s1", .words = "left group, value 1", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter A = 10 × s1 + d1", .meaning = "The simulator's meaning. Built-in: mostly 4."},
    {.name = "s2", .words = "left group, value 2", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter B = 10 × s2 + d2", .meaning = "The simulator's meaning."},
    {.name = "s3", .words = "left group, value 3", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter C = 10 × s3 + d3", .meaning = "The simulator's meaning."},
    {.name = "rapp", .words = "rapp value", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter D, the tens", .meaning = "The simulator's meaning. Built-in: 0 except the last signal."},
    {.name = "dx", .words = "right group, first value", .kept = kI16, .sensible = {0, 3},
     .stored = "parameter D, with sx; the approach codes", .meaning = "The simulator's meaning. Built-in: 0 to 2."},
    {.name = "d1", .words = "right group, value 1", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter A, the units", .meaning = "The simulator's meaning."},
    {.name = "d2", .words = "right group, value 2", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter B, the units", .meaning = "The simulator's meaning."},
    {.name = "d3", .words = "right group, value 3", .kept = kI16, .sensible = {0, 9},
     .stored = "parameter C, the units", .meaning = "The simulator's meaning."},
    {.name = "tempo", .words = "signal time", .kept = {0, 255}, .sensible = {0, 255},
     .stored = "the cell's signal time when sx is 2 (1 to 100 become 101; low 8 bits), else 0",
     .meaning = "The simulator's meaning. The built-in signals have 0, and five have 110 to 255."},
};

// Reduction points share the "[segnali]" section with signals but have their own key word.
constexpr std::string_view kReductionWords[] = {"abbattimento"};
// Unlike a signal, the point's cell has no + 1. A signal at 950 m and a point at 1000 m therefore
// both take cell 20, the clash of error 7.
constexpr Value kReductionValues[] = {
    {.name = "position", .words = "position of the speed reduction point", .unit = "m", .kept = kI32,
     .sensible = kPlaces, .cell = CellRule::kAt, .place = true,
     .stored = "a speed-reduction-point cell at round(position / 50), where it is written",
     .meaning = "The cell must be free, else error 7."},
    {.name = "value", .words = "speed at the point", .unit = "km/h", .kept = kI16, .sensible = kSpeeds,
     .stored = "parameter A when above 0 (16 bits); 0 or less places a point without value",
     .meaning = "The points the compiler adds around slowdowns hold 180 km/h. The built-in service has "
                "no such row."},
};

// Matching texts. kExactCase goes with each row whose case flag is set, and kAnyCase with rows
// matched through holds_any_case.
constexpr std::string_view kAnyCase = "each word anywhere in the key field, in any case";
constexpr std::string_view kExactCase = "each word anywhere in the key field, in this case";
constexpr std::string_view kLineGeneral = "[generale]";

// Each row gives its id, key, source, a flag set for general rows, its section header, the words
// and case flag that matches() reads, then texts, the values and an example row. row() indexes
// this array by id, so the order must follow RowId.
const Row kRows[] = {
    {RowId::kLineLength, "lunghezza percorso", Source::kLine, true, kLineGeneral, kLengthWords, false,
     kAnyCase, "line length",
     "Sets the line's length. The track runs 7000 m past the line's end: its cells reach "
     "round((length + 7000) / 50).",
     kLengthValues, "lunghezza percorso,    241000",
     "Needed: without it the compile stops (error 25) and nothing is placed."},
    {RowId::kProgressiveOne, "progressiva chilometrica uno", Source::kLine, true, kLineGeneral,
     kProgressiveOneWords, true, kExactCase, "kilometric progressive one",
     "Relates positions to kilometre posts. A line has up to three progressives, one, two and three; "
     "the compiler orders them by start.",
     kProgressiveValues, "progressiva chilometrica uno,    0,    111000,    0",
     "Optional: without progressives a position's kilometre is the position itself."},
    {RowId::kProgressiveTwo, "progressiva chilometrica due", Source::kLine, true, kLineGeneral,
     kProgressiveTwoWords, true, kExactCase, "kilometric progressive two", "As progressive one.",
     kProgressiveValues, "progressiva chilometrica due,    0,    0,    0", "Optional."},
    {RowId::kProgressiveThree, "progressiva chilometrica tre", Source::kLine, true, kLineGeneral,
     kProgressiveThreeWords, true, kExactCase, "kilometric progressive three", "As progressive one.",
     kProgressiveValues, "progressiva chilometrica tre,    0,    0,    0", "Optional."},
    {RowId::kBackgroundOne, "sfondo uno", Source::kLine, true, kLineGeneral, kBackgroundOneWords, true,
     kExactCase, "background one", "A background number for the simulator.", kBackgroundOneValues,
     "sfondo uno,    1", "Optional: 0 when missing."},
    {RowId::kBackgroundTwo, "sfondo due", Source::kLine, true, kLineGeneral, kBackgroundTwoWords, true,
     kExactCase, "background two", "A background number for the simulator.", kBackgroundTwoValues,
     "sfondo due,    0", "Optional: 0 when missing."},
    {RowId::kBackgroundThree, "sfondo tre", Source::kLine, true, kLineGeneral, kBackgroundThreeWords, true,
     kExactCase, "background three", "A background number for the simulator.", kBackgroundThreeValues,
     "sfondo tre,    0", "Optional: 0 when missing."},
    {RowId::kSignalRepetition, "ripetizione segnali 4 codici", Source::kLine, true, kLineGeneral,
     kRepetitionWords, true,
     "each word anywhere in the key field, in this case; the key must also hold the digit 4 or 9 "
     "(4 is looked for first), else error 5",
     "signal repetition, 4 or 9 codes",
     "The stretch of line over which the signals are repeated in the cab, and with how many codes: "
     "the digit 4 or 9 in the key.",
     kRepetitionValues, "ripetizione segnali 4 codici,    0,    239000",
     "Optional: without it there is no repetition (code 0)."},
    {RowId::kCurve, "curva", Source::kLine, false, "[curve]", kCurveWords, false,
     "the word anywhere in the key field, in any case; an \"s\" anywhere in the key (any case) makes "
     "it a left curve, else it turns right; the first of the digits 1 to 6 the key holds gives the "
     "radius: 1 10000 m, 2 5000 m, 3 2500 m, 4 1000 m, 5 500 m, 6 333 m (no digit: error 103)",
     "curve: side s (left) or d (right) and class 1 to 6 in the key",
     "Bends the plan of the line: straight up to the start, then turning at the key's radius for "
     "the curve's length. Curves change no cell of the track.",
     kCurveValues, "curvas3,  900,  1000", "Optional: without curves the line runs straight."},
    {RowId::kGradient, "pendenza", Source::kLine, false, "[pendenze]", kGradientWords, false, kAnyCase,
     "gradient from the position on",
     "Sets the gradient of the track from its position up to the next gradient row; the last one "
     "runs to the end of the track.",
     kGradientValues, "pendenza,  6000,   0", "Optional: without gradients the line is level."},
    {RowId::kTunnel, "montagna", Source::kLine, false, "[montagne]", kTunnelWords, false, kAnyCase, "tunnel",
     "Marks the cells from the start to the end as tunnel, of the given type.", kTunnelValues,
     "montagna,   24350,  26350,  11", "Optional."},
    {RowId::kSpeedIndicator, "indicatori_vmax", Source::kLine, false, "[cartelli]", kIndicatorWords, false,
     kAnyCase, "line-side speed indicator",
     "Places a line-side speed board: three speeds and a stripe count for each side.", kIndicatorValues,
     "indicatori_vmax,  2950,  140,  160,  170,  0,  140,  160,  170,  0", "Optional."},
    {RowId::kDirectionBoard, "cartello_indicatore", Source::kLine, false, "[indicazioni]", kBoardWords,
     false, kAnyCase, "direction board", "Places a board with a text beside the line.", kBoardValues,
     "cartello_indicatore,  97500,   (Km 208+500)", "Optional."},
    {RowId::kCoaches, "numero vetture", Source::kService, true, "[generale]", kCoachesWords, false, kAnyCase,
     "number of coaches", "The train's number of coaches.", kCoachesValues, "numero vetture,    12",
     "Optional: 0 when missing."},
    {RowId::kBrakedMass, "percentuale massa frenata", Source::kService, true, "[generale]",
     kBrakedMassWords, false, kAnyCase, "braked mass (%)", "The train's braked-mass percentage.",
     kBrakedMassValues, "percentuale massa frenata,    135", "Optional: 0 when missing."},
    {RowId::kSand, "sabbia", Source::kService, true, "[generale]", kSandWords, false, kAnyCase, "sand",
     "The train's sand.", kSandValues, "sabbia,    60", "Optional: 0 when missing."},
    {RowId::kClock, "orologio", Source::kService, true, "[generale]", kClockWords, false, kAnyCase,
     "starting clock: hours, minutes, seconds apart by blanks",
     "The time of day at the start. The three numbers stand apart by blanks in the built-in form; "
     "commas do as well.",
     kClockValues, "orologio,    16              12            40 ", "Optional: 0:00:00 when missing."},
    {RowId::kAdhesion, "aderenza", Source::kService, false, "[aderenze]", kAdhesionWords, false, kAnyCase,
     "adhesion from the position on",
     "Sets the adhesion of the track from its position up to the next adhesion row; the last one runs "
     "to the end of the track.",
     kAdhesionValues, "aderenza,   0,    100", "Wanted: without it the adhesion is 0 everywhere."},
    {RowId::kSpeedLimit, "velocita", Source::kService, false, "[vel_limite]", kSpeedWords, false, kAnyCase,
     "speed limit (km/h) from the position on",
     "Sets the speed limit of the track from its position up to the next speed row; the last one runs "
     "to the end of the track.",
     kSpeedValues, "velocita,       0,   115",
     "Wanted: without a row at 0 the limit is 0 up to the first row."},
    {RowId::kStation, "stazione", Source::kService, false, "[stazioni]", kStationWords, false, kAnyCase,
     "station",
     "Fills the next station entry of the table and works out the platform from position, type and "
     "length; marks the platform's last cell as the station point, with approach codes 81 to 84 in "
     "the four cells before it. Each platform must start at least 350 m after the previous one ends "
     "(error 22).",
     kStationValues, "stazione,       0,  8,  500,  0, 0, 0,  1,1,0,  4,1,1,    1,  16,13, 0, LAVENA",
     "Optional; stations come in order along the line."},
    {RowId::kSlowdown, "rallentamento", Source::kService, false, "[rallentamenti]", kSlowdownWords, false,
     kAnyCase, "slowdown",
     "Places a slowdown: a warning cell 1200 m before it, its start and end cells, and optionally "
     "four approach cells before the warning.",
     kSlowdownValues, "rallentamento,  213950,    60,  200, 0,  1,  60", "Optional."},
    {RowId::kSignal, "segnale", Source::kService, false, "[segnali]", kSignalWords, false, kAnyCase, "signal",
     "Places a block signal, with approach codes in the cells 100, 200, 300 and 400 m before it.",
     kSignalValues, "segnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0", "Optional."},
    {RowId::kSpeedReductionPoint, "abbattimento", Source::kService, false, "[segnali]", kReductionWords,
     false, kAnyCase, "speed reduction point",
     "Places a speed reduction point in the cell where it is written.", kReductionValues,
     "abbattimento,  950,  60", "Optional."},
};

// Texts of the section table, naming what each header does to the reading.
constexpr std::string_view kGeneralEffect =
    "Searched for by name: the compiler reads nothing before it (no \"[generale]\" in the line "
    "description: error 102; none in the service description: nothing of it is read).";
constexpr std::string_view kFirstHeaderEffect =
    "Decorative, but the first header after \"[generale]\" in the line description ends its "
    "general section: the line's general rows must stand before it and its other rows after it.";
constexpr std::string_view kDecorative = "Decorative: the compiler passes over it.";

// Each source lists "[generale]" first and "[fine]" last. closing_headers picks the sections that
// no row names, so the line gets "[fine]" and the service gets "[codici]" and "[fine]".
const Section kSections[] = {
    {"[generale]", Source::kLine, "line length, progressives, backgrounds, signal repetition", kGeneralEffect},
    {"[curve]", Source::kLine, "curves", kFirstHeaderEffect},
    {"[pendenze]", Source::kLine, "gradients", kDecorative},
    {"[montagne]", Source::kLine, "tunnels", kDecorative},
    {"[cartelli]", Source::kLine, "speed indicators", kDecorative},
    {"[indicazioni]", Source::kLine, "direction boards", kDecorative},
    {"[fine]", Source::kLine, "nothing: the last line", kDecorative},
    {"[generale]", Source::kService, "coaches, braked mass, sand, clock", kGeneralEffect},
    {"[aderenze]", Source::kService, "adhesion", kDecorative},
    {"[vel_limite]", Source::kService, "speed limits", kDecorative},
    {"[stazioni]", Source::kService, "stations", kDecorative},
    {"[rallentamenti]", Source::kService, "slowdowns", kDecorative},
    {"[segnali]", Source::kService, "signals (and speed reduction points)", kDecorative},
    {"[codici]", Source::kService, "nothing", kDecorative},
    {"[fine]", Source::kService, "nothing: the last line", kDecorative},
};

// Further exact keys for a row. The 9-code repetition key maps to the same row as the 4-code key;
// row_for_key and key_stem both consult this list beside kRows.
const Spelling kSpellings[] = {
    {RowId::kSignalRepetition, "ripetizione segnali 9 codici", "ripetizione segnali 9 codici,    0,    239000"},
};

// Folds only ASCII A to Z; every other byte is compared as it is.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `word` (lower case) stands anywhere in `field`, ASCII letters in any case.
bool holds_any_case(std::string_view field, std::string_view word) {
  // Tries every start position in the field. Only the field is folded, so the word must already be
  // lower case. For example, "Velocita" holds "velocit" at position 0.
  if (word.size() > field.size()) return false;
  for (size_t at = 0; at + word.size() <= field.size(); ++at) {
    size_t i = 0;
    while (i < word.size() && fold(field[at + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

}  // namespace

std::span<const Row> rows() { return kRows; }

const Row& row(RowId id) {
  // The table lists the rows in the order of their ids.
  return kRows[static_cast<size_t>(id)];
}

std::span<const Spelling> spellings() { return kSpellings; }

// Matches exact keys only, not words. Curve keys such as "curvad2" are checked first, then the
// spellings, then the rows' own keys, so a bare "curva" is found as the curve row's key. Any other
// key gives nullptr.
const Row* row_for_key(std::string_view key) {
  if (is_curve_key(key)) return &row(RowId::kCurve);
  for (const Spelling& s : kSpellings) {
    if (s.key == key) return &row(s.id);
  }
  for (const Row& r : kRows) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

namespace {

// The leading whole words two keys share ("" when the first words differ).
std::string_view shared_words(std::string_view a, std::string_view b) {
  // end marks the last place where both keys end a word together. "progressiva chilometrica uno"
  // and "progressiva chilometrica due" share "progressiva chilometrica", "sfondo" and "sfondo uno"
  // share "sfondo", and "stazione" and "segnale" differ at their second character and share
  // nothing.
  size_t end = 0;
  for (size_t i = 0; i <= a.size() && i <= b.size(); ++i) {
    const bool a_ends = i == a.size() || a[i] == ' ';
    const bool b_ends = i == b.size() || b[i] == ' ';
    if (a_ends && b_ends) {
      end = i;
      if (i == a.size() || i == b.size()) break;
    } else if (a_ends != b_ends || a[i] != b[i]) {
      break;
    }
  }
  return a.substr(0, end);
}

}  // namespace

// Takes the longest leading words the key shares with any other row or spelling, or the whole key
// when it shares none. "ripetizione segnali 4 codici" gives "ripetizione segnali" through the
// 9-code spelling, "sfondo due" gives "sfondo", and "lunghezza percorso" stays whole.
std::string_view key_stem(const Row& r) {
  std::string_view stem;
  auto against = [&](std::string_view other) {
    const std::string_view shared = shared_words(r.key, other);
    if (shared.size() > stem.size()) stem = shared;
  };
  for (const Row& other : kRows) {
    if (&other != &r) against(other.key);
  }
  for (const Spelling& s : kSpellings) against(s.key);
  return stem.empty() ? r.key : stem;
}

// A curve key has exactly seven characters: the curve word, s or d, and a class digit 1 to 6.
// "curvas3" passes, but "curvas7", "curva s3" and "curvaS3" do not.
bool is_curve_key(std::string_view key) {
  const std::string_view word = row(RowId::kCurve).key;
  return key.size() == word.size() + 2 && key.substr(0, word.size()) == word &&
         (key[word.size()] == 's' || key[word.size()] == 'd') && key[word.size() + 1] >= '1' &&
         key[word.size() + 1] <= '6';
}

// The inverse of is_curve_key for classes 1 to 6: curve_key(true, 3) gives "curvas3".
std::string curve_key(bool left, int radius_class) {
  return std::string(row(RowId::kCurve).key) + (left ? 's' : 'd') + static_cast<char>('0' + radius_class);
}

// Every word must be found. Case-sensitive rows use a plain search and the rest use
// holds_any_case. A row with an empty word list would match any key.
bool matches(const Row& r, std::string_view key_field) {
  for (std::string_view word : r.words) {
    const bool found = r.case_sensitive ? key_field.find(word) != std::string_view::npos
                                        : holds_any_case(key_field, word);
    if (!found) return false;
  }
  return true;
}

// Gives nullptr past the row's last value, such as a 12th value of a signal row, which has 11.
const Value* value(const Row& r, size_t index) {
  return index < r.values.size() ? &r.values[index] : nullptr;
}

std::span<const Section> sections() { return kSections; }

// Collects, in table order, the headers of the source's sections that no row of that source names
// as its section.
std::vector<std::string_view> closing_headers(Source source) {
  std::vector<std::string_view> out;
  for (const Section& section : kSections) {
    if (section.source != source) continue;
    bool holds_rows = false;
    for (const Row& r : kRows) holds_rows = holds_rows || (r.source == source && r.section == section.header);
    if (!holds_rows) out.push_back(section.header);
  }
  return out;
}

// Divides in floating point, then rounds by the rule. At 17230 m with 50 m cells, kFrom and kAt
// give round(344.6) = 345, kAfter gives round(345.6) = 346 and kLastBefore gives round(343.6) =
// 344. kNone, kPath and kPlatformEnd give no cell.
std::optional<int64_t> cell_of(CellRule rule, int64_t metres) {
  const double cells = static_cast<double>(metres) / static_cast<double>(kCellMetres);
  switch (rule) {
    case CellRule::kFrom:
    case CellRule::kAt: return round_half_even(cells);
    case CellRule::kAfter: return round_half_even(cells + 1.0);
    case CellRule::kLastBefore: return round_half_even(cells - 1.0);
    default: return std::nullopt;
  }
}

// kLastBefore names where its cell ends, (c + 1) × 50, and the other rules where theirs starts. At
// 17230 m, kAfter reads "cell 346, which starts at 17300 m" and kLastBefore reads "last cell 344,
// which ends at 17250 m".
std::string cell_phrase(CellRule rule, int64_t metres) {
  const std::optional<int64_t> c = cell_of(rule, metres);
  if (!c) return "";
  if (rule == CellRule::kLastBefore) {
    return "last cell " + std::to_string(*c) + ", which ends at " + std::to_string((*c + 1) * kCellMetres) + " m";
  }
  return std::string(rule == CellRule::kFrom ? "from cell " : "cell ") + std::to_string(*c) +
         ", which starts at " + std::to_string(*c * kCellMetres) + " m";
}

// In the platform example, a type-12 platform centred on 12000 m runs from 11800 to 12200 m, and
// round(12200 / 50 - 1) = 243 is the station-point cell, starting at 12150 m.
std::string cell_example(CellRule rule) {
  switch (rule) {
    case CellRule::kNone: return "";
    case CellRule::kPath: return "17230 m → metre 17230 of the plan";
    case CellRule::kPlatformEnd:
      return "a type-12 station of 400 m at 12000 m → platform 11800 to 12200 m, station point in cell 243, "
             "which starts at 12150 m";
    default: return "17230 m → " + cell_phrase(rule, 17230);
  }
}

// The trailing return covers a value outside the enumerators, which an enum can hold.
std::string_view rule_text(CellRule rule) {
  switch (rule) {
    case CellRule::kNone: return "no cell";
    case CellRule::kFrom: return "from cell round(p / 50) on";
    case CellRule::kAt: return "cell round(p / 50)";
    case CellRule::kAfter: return "cell round(p / 50 + 1)";
    case CellRule::kLastBefore: return "cell round(p / 50 - 1)";
    case CellRule::kPath: return "metre p of the plan, no cell";
    case CellRule::kPlatformEnd: return "station point in cell round(platform end / 50 - 1)";
  }
  return "";
}

// Field::kText is bounded by the next comma or the line's end rather than by numbers.
std::string field_text(Field field) {
  switch (field) {
    case Field::kInt32: return "a whole number from -2147483648 to 2147483647";
    case Field::kInt16: return "a whole number from -32768 to 32767";
    case Field::kUint8: return "a whole number from 0 to 255";
    case Field::kText: return "a text up to the next comma or the line's end";
  }
  return "";
}

// Only the exact 32-bit bounds print as "any"; kI16, for one, prints "-32768 to 32767".
std::string range_text(const Range& range) {
  if (range.min == kI32.min && range.max == kI32.max) return "any";
  return std::to_string(range.min) + " to " + std::to_string(range.max);
}

// A "%" follows the number directly and other units follow a blank, giving "135%" and "241000 m".
// With no unit the number stands alone.
std::string with_unit(const Value& v, std::string_view number) {
  std::string out(number);
  if (!v.unit.empty()) {
    out += v.unit == "%" ? "" : " ";
    out += v.unit;
  }
  return out;
}

}  // namespace compactor::language
