#include "format/row_layout.h"

namespace compactor::format {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A column's layout: what comes before the value and its width.
struct Layout {
  std::string_view before;
  int width = 0;
  bool blank_separated = false;
};

// A row's layout: the exact key and one layout per value of its language row.
struct RowLayout {
  language::RowId id;
  std::vector<Layout> columns;
  std::string_view trailer = "";
  // Where the key is not the language row's own spelling (a second spelling
  // of one row), that key and its example.
  std::string_view key = "";
  std::string_view example = "";
};

std::vector<RowShape> make_shapes() {
  using R = language::RowId;
  const Layout g{",    "};  // general rows: a comma and four spaces before each value
  auto c = [](std::string_view before, int width = 0) { return Layout{before, width, false}; };
  const std::vector<RowLayout> layouts = {
      // The line description's general section.
      {R::kLineLength, {g}},
      {R::kProgressiveOne, {g, g, g}},
      {R::kProgressiveTwo, {g, g, g}},
      {R::kProgressiveThree, {g, g, g}},
      {R::kBackgroundOne, {g}},
      {R::kBackgroundTwo, {g}},
      {R::kBackgroundThree, {g}},
      {R::kSignalRepetition, {g, g}},
      // The line description's features.
      {R::kCurve, {c(",  "), c(",  ")}},
      {R::kGradient, {c(",  "), c(",   ")}},
      {R::kTunnel, {c(",   "), c(",  "), c(",  ")}},
      {R::kSpeedIndicator,
       {c(",  "), c(",  "), c(",  "), c(",  "), c(",  "), c(",  "), c(",  "), c(",  "), c(",  ")}},
      {R::kDirectionBoard, {c(",  "), c(",   ")}},
      // The service description's general section.
      {R::kCoaches, {g}},
      {R::kBrakedMass, {g}},
      {R::kSand, {g}},
      {R::kClock, {g, Layout{"", 16, true}, Layout{"", 14, true}}, " "},
      // The service description's features.
      {R::kAdhesion, {c(",   "), c(",    ")}},
      {R::kSpeedLimit, {c(",", 8), c(",", 6)}},
      {R::kStation,
       {c(",", 8), c(",", 3), c(",", 5), c(",", 3), c(",", 2), c(",", 2), c(",", 3), c(",", 1),
        c(",", 1), c(",", 3), c(",", 1), c(",", 1), c(",", 5), c(",", 4), c(",", 2), c(",", 2),
        c(", ")}},
      {R::kSlowdown, {c(",  "), c(",    "), c(",  "), c(", "), c(",  "), c(",  ")}},
      {R::kSignal,
       {c(",", 8), c(",", 4), c(",", 2), c(",", 2), c(",", 3), c(",", 2), c(",", 5), c(",", 3),
        c(",", 1), c(",", 1), c(", ")}},
      {R::kSpeedReductionPoint, {c(",  "), c(",  ")}},
  };
  std::vector<RowShape> shapes;
  std::vector<RowLayout> all;
  for (const RowLayout& l : layouts) {
    all.push_back(l);
    // A second spelling of the row's key follows the row, in the same layout.
    for (const language::Spelling& s : language::spellings()) {
      if (s.id == l.id) all.push_back({l.id, l.columns, l.trailer, s.key, s.example});
    }
  }
  for (const RowLayout& l : all) {
    const language::Row& row = language::row(l.id);
    RowShape shape{l.key.empty() ? row.key : l.key, row.source == language::Source::kLine ? SourceKind::kLine : SourceKind::kService,
                   row.general, row.summary, {}, l.trailer, l.example.empty() ? row.example : l.example, &row};
    for (size_t v = 0; v < l.columns.size(); ++v) {
      const language::Value& value = row.values[v];
      const Layout& layout = l.columns[v];
      shape.columns.push_back(Column{value.name, layout.before, layout.width, value.position(), value.text(),
                                     layout.blank_separated, &value});
    }
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

// A whole number as the reader takes it: an optional sign and digits.
bool scan_number(std::string_view line, size_t& pos) {
  size_t p = pos;
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) ++p;
  const size_t digits = p;
  while (p < line.size() && is_digit(line[p])) ++p;
  if (p == digits) return false;
  pos = p;
  return true;
}

size_t skip_blanks(std::string_view line, size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos;
}

}  // namespace

std::span<const RowShape> row_shapes() {
  static const std::vector<RowShape> shapes = make_shapes();
  return shapes;
}

const RowShape* shape_for_key(std::string_view key) {
  if (language::is_curve_key(key)) key = language::row(language::RowId::kCurve).key;
  for (const RowShape& shape : row_shapes()) {
    if (shape.key == key) return &shape;
  }
  return nullptr;
}

std::optional<Row> parse_row(std::string_view line) {
  // A carriage return inside a line is content; dropping the blanks after
  // one would make it a line end.
  if (line.find('\r') != std::string_view::npos) return std::nullopt;
  Row row;
  size_t pos = skip_blanks(line, 0);
  const size_t comma = line.find(',', pos);
  if (comma == std::string_view::npos) return std::nullopt;
  size_t key_end = comma;
  while (key_end > pos && is_blank(line[key_end - 1])) --key_end;
  row.key = Field{std::string(line.substr(pos, key_end - pos)), pos, key_end};
  row.shape = shape_for_key(row.key.text);
  if (row.shape == nullptr) return std::nullopt;
  pos = comma + 1;

  const std::vector<Column>& columns = row.shape->columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& col = columns[i];
    const bool last = i + 1 == columns.size();
    if (col.blank_separated) {
      // A blank, not a comma, ends the value before.
      if (pos >= line.size() || !is_blank(line[pos])) return std::nullopt;
    }
    pos = skip_blanks(line, pos);
    const size_t begin = pos;
    if (col.text) {
      if (!last) return std::nullopt;
      size_t end = line.size();
      while (end > begin && is_blank(line[end - 1])) --end;
      const std::string_view value = line.substr(begin, end - begin);
      if (value.empty() || value.find(',') != std::string_view::npos) return std::nullopt;
      row.values.push_back(Field{std::string(value), begin, end});
      return row;
    }
    if (!scan_number(line, pos)) return std::nullopt;
    row.values.push_back(Field{std::string(line.substr(begin, pos - begin)), begin, pos});
    const size_t after = pos;
    pos = skip_blanks(line, pos);
    if (last) {
      if (pos != line.size()) return std::nullopt;
    } else if (columns[i + 1].blank_separated) {
      if (pos == after || pos >= line.size() || line[pos] == ',') return std::nullopt;
      pos = after;
    } else {
      if (pos >= line.size() || line[pos] != ',') return std::nullopt;
      ++pos;
    }
  }
  return row;
}

std::string layout_row(const Row& row) {
  std::string out = row.key.text;
  const std::vector<Column>& columns = row.shape->columns;
  for (size_t i = 0; i < columns.size() && i < row.values.size(); ++i) {
    const Column& col = columns[i];
    const std::string& value = row.values[i].text;
    std::string cell(col.before);
    if (col.width > 0 && value.size() < static_cast<size_t>(col.width)) {
      cell.append(static_cast<size_t>(col.width) - value.size(), ' ');
    }
    if (col.blank_separated && cell.empty()) cell = " ";
    out += cell;
    out += value;
  }
  out += row.shape->trailer;
  return out;
}

}  // namespace compactor::format
