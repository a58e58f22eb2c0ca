// The source language, described once: every section, row key and value of
// the line description and the service description, as the compiler takes
// them. For each row: the key as the built-in sources write it, the words the
// compiler looks for in the key field and how; for each value: its name in
// plain words, its unit, what the reader accepts, the range the compiled
// files keep as written and the range a scenario sensibly uses, how a
// position maps to a 50 m track cell, what the compiler stores and where, and
// what the simulator makes of it where that is known.
//
// The formatter's columns, the language server's hover and completion and the
// reference documents are drawn from this table; the compiler's handlers keep
// the matching rules it states. Plain data and pure functions, no
// dependencies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace compactor::language {

// One track cell covers this many metres: cell i begins at metre 50 × i.
inline constexpr int64_t kCellMetres = 50;
// The track and the plan run this many metres past the line's end.
inline constexpr int64_t kTrackBeyondLine = 7000;

// Which source a row belongs to.
enum class Source : uint8_t { kLine, kService };

// How the reader takes a value; a number outside its field fails the reading.
enum class Field : uint8_t { kInt32, kInt16, kUint8, kText };

// How a position maps to a 50 m track cell ("round" halves to even).
enum class CellRule : uint8_t {
  kNone,         // not a position, or a position that marks no cell
  kFrom,         // round(p / 50): the value holds from that cell up to the next row's
  kAt,           // round(p / 50): the feature stands in that cell
  kAfter,        // round(p / 50 + 1): the feature stands in the cell after
  kLastBefore,   // round(p / 50 - 1): the last cell that ends at or before p
  kPath,         // a metre of the plan of the line, no cell
  kPlatformEnd,  // a station: its point stands in round(platform end / 50 - 1)
};

// Every row of the two sources.
enum class RowId : uint8_t {
  kLineLength,
  kProgressiveOne,
  kProgressiveTwo,
  kProgressiveThree,
  kBackgroundOne,
  kBackgroundTwo,
  kBackgroundThree,
  kSignalRepetition,
  kCurve,
  kGradient,
  kTunnel,
  kSpeedIndicator,
  kDirectionBoard,
  kCoaches,
  kBrakedMass,
  kSand,
  kClock,
  kAdhesion,
  kSpeedLimit,
  kStation,
  kSlowdown,
  kSignal,
  kSpeedReductionPoint,
};

// A closed range of whole numbers.
struct Range {
  int64_t min = 0;
  int64_t max = 0;
  constexpr bool contains(int64_t v) const { return v >= min && v <= max; }
};

struct Value {
  std::string_view name = {};      // short name, as the built-in sources name it: "posizione", "sx"
  std::string_view words = {};     // in plain words: "position of the signal"
  std::string_view unit = {};      // "m", "km/h", "‰", "%", "h", "min", "s"; empty for counts and codes
  Field field = Field::kInt32;  // how the reader takes it
  Range kept = {};                 // what the compiled files keep as written (outside: a fault, or cut)
  Range sensible = {};             // what a scenario sensibly uses; equal to kept where nothing narrower is known
  CellRule cell = CellRule::kNone;  // for positions: how the position maps to a cell
  bool place = false;         // a place along the line, in metres from its start
  std::string_view stored = {};    // what the compiler stores and where
  std::string_view meaning = {};   // what the simulator makes of it, where known; the built-in scenario's use
  bool position() const { return place; }
  bool text() const { return field == Field::kText; }
};

struct Row {
  RowId id;
  std::string_view key;          // the key as the built-in sources write it
  Source source;
  bool general;                  // a row of a "[generale]" section
  std::string_view section;      // the header the built-in sources put it under
  std::span<const std::string_view> words;  // the key field must hold every one of them
  bool case_sensitive;           // the words are looked for case-sensitively
  std::string_view match;        // how the key is matched, in words
  std::string_view summary;      // what the row gives, in a few words
  std::string_view description;  // what the compiler does with the row, in a few sentences
  std::span<const Value> values;
  std::string_view example;      // a row as the built-in sources write it
  std::string_view needed;       // whether a scenario needs the row, and what follows when it is missing
};

// A section header of the built-in sources and what it does.
struct Section {
  std::string_view header;  // "[generale]"
  Source source;
  std::string_view holds;   // the rows the built-in sources put under it
  std::string_view effect;  // what the compiler makes of the header
};

// A second spelling of a row's key that the built-in sources know, with an
// example row written with it.
struct Spelling {
  RowId id;
  std::string_view key;
  std::string_view example;
};

// Every row, in the order the built-in sources list them (line description
// first).
std::span<const Row> rows();

// The second spellings: the signal-repetition row with 9 codes.
std::span<const Spelling> spellings();

// The leading words a row's key shares with another key (a row's or a second
// spelling's), or the whole key when it shares none: "progressiva
// chilometrica" for the three progressives, "sfondo" for the backgrounds,
// "ripetizione segnali" for the two spellings of the signal repetition.
std::string_view key_stem(const Row& row);

// True for a curve key as the built-in sources spell it: "curva", the side
// ("s" left, "d" right) and the radius class 1 to 6.
bool is_curve_key(std::string_view key);

// The curve key of a side and a radius class (1 to 6): "curvas3".
std::string curve_key(bool left, int radius_class);

// The row of an id.
const Row& row(RowId id);

// The row a key spells as the built-in sources spell it, or null. Every
// curve key ("curvas3", "curvad6") names the curve row, either digit the
// signal-repetition row.
const Row* row_for_key(std::string_view key);

// True when the key field holds the row's words as the compiler looks for
// them (anywhere in the field; in any case unless the row is case-sensitive).
bool matches(const Row& row, std::string_view key_field);

// The value of a row at an index (0 is the first value after the key), or null.
const Value* value(const Row& row, size_t index);

// The sections of the built-in sources, line description first.
std::span<const Section> sections();

// The headers of a source under which the built-in sources put no row, in
// their order: the source's last lines ("[codici]" and "[fine]" of the
// service description).
std::vector<std::string_view> closing_headers(Source source);

// The cell a position maps to by a rule: nullopt for kNone, kPath and kPlatformEnd.
std::optional<int64_t> cell_of(CellRule rule, int64_t metres);

// Where a position goes by a rule, in words: "cell 241, which starts at
// 12050 m", "from cell 345, which starts at 17250 m", "last cell 344, which
// ends at 17250 m"; empty for the rules that give no cell.
std::string cell_phrase(CellRule rule, int64_t metres);

// The rule worked on a position off the 50 m grid: "17230 m → cell 346,
// which starts at 17300 m"; for a station, a whole station.
std::string cell_example(CellRule rule);

// The rule in words: "round(p / 50 + 1)".
std::string_view rule_text(CellRule rule);

// The reader's field in words: "a whole number from -32768 to 32767".
std::string field_text(Field field);

// The range in words: "0 to 255", "at least 0", "any".
std::string range_text(const Range& range);

// A value with its unit: "12000 m", "115 km/h", "-11 ‰", "4".
std::string with_unit(const Value& value, std::string_view number);

}  // namespace compactor::language
