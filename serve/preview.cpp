/*
 * Turns each look at the sources into the JSON state the page is sent, and builds the terminal's
 * text for a look. Preview keeps a generation count and the last picture between calls to next, so
 * a look without a picture still shows the earlier one, marked as not current. Every text taken
 * from the sources or diagnostics is converted from Windows-1252 to UTF-8, so the state holds
 * valid UTF-8.
 */
#include "serve/preview.h"

#include <algorithm>

#include "documents/windows1252.h"
#include "driver/report.h"

namespace compactor::serve {

std::string utf8_of_windows1252(const std::string& text) { return windows1252_to_utf8(text); }

// Diagnostics and warnings are ordered by format_diagnostics using both source names. The faults
// follow, each ending in a newline.
std::string terminal_text(const Look& look, bool colour) {
  std::string out =
      format_diagnostics(look.diagnostics, &look.warnings, look.line_source, look.service_source, colour);
  for (const std::string& f : look.faults) out += f + "\n";
  return out;
}

// The generation is counted before the picture is chosen, so the first look is generation 1.
// "current" is true only when the picture was taken in this same call.
nlohmann::json Preview::next(Look look) {
  ++generation_;
  // Sources caught half-way draw a picture only while there is none.
  if (look.picture && (look.held.empty() || !picture_)) {
    picture_ = std::move(look.picture);
    picture_time_ = look.time;
    picture_generation_ = generation_;
  }
  nlohmann::json diagnostics = nlohmann::json::array();
  for (const Diagnostic& d : look.diagnostics) {
    nlohmann::json j = {{"code", d.code},
                        {"file", utf8_of_windows1252(d.file)},
                        {"line", d.line},
                        {"column", d.column},
                        {"message", utf8_of_windows1252(d.message)},
                        {"text", utf8_of_windows1252(format_diagnostic(d))}};
    // position is null when the diagnostic has none.
    j["position"] = d.position ? nlohmann::json(*d.position) : nlohmann::json();
    diagnostics.push_back(std::move(j));
  }
  nlohmann::json warnings = nlohmann::json::array();
  for (const Warning& w : look.warnings) {
    warnings.push_back({{"name", w.name},
                        {"file", utf8_of_windows1252(w.file)},
                        {"line", w.line},
                        {"column", w.column},
                        {"message", utf8_of_windows1252(w.message)},
                        {"text", utf8_of_windows1252(format_warning(w))}});
  }
  nlohmann::json faults = nlohmann::json::array();
  for (const std::string& f : look.faults) faults.push_back(utf8_of_windows1252(f));
  nlohmann::json written = nlohmann::json::array();
  for (const std::string& w : look.written) written.push_back(utf8_of_windows1252(w));
  // picture_time stays "" and picture_generation stays 0 until some look brings a picture.
  nlohmann::json state = {{"generation", generation_},
                          {"time", look.time},
                          {"current", picture_generation_ == generation_},
                          {"picture_time", picture_time_},
                          {"picture_generation", picture_generation_},
                          {"diagnostics", std::move(diagnostics)},
                          {"warnings", std::move(warnings)},
                          {"faults", std::move(faults)},
                          {"written", std::move(written)},
                          {"held", utf8_of_windows1252(look.held)},
                          {"kept", utf8_of_windows1252(look.kept)}};
  // The picture is null until a look has brought one, and afterwards it is always the last one
  // taken.
  state["picture"] = picture_ ? *picture_ : nlohmann::json();
  return state;
}

}  // namespace compactor::serve
