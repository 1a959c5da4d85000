// Sticky notes: the .stk file (the title, Chr(5), the body as plain text, CR LF), its Save
// and Open commands, and the place, size and on-top state that the note closed last leaves
// for the next new one. The window frmStickies only shows and edits; the rules are here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

inline constexpr char kStickyTitleEnd = '\x05';
inline constexpr int64_t kStickyMinSize = 1500;  // twips, each way, while resizing
inline constexpr int64_t kStickyDesignWidth = 4215, kStickyDesignHeight = 2955;
inline constexpr const char* kStickyFilter = "Sticky Files (*.stk)|*.stk|All Files (*.*)|*.*";
inline constexpr const char* kStickySaveTitle = "Save Sticky As";
inline constexpr const char* kStickyOpenTitle = "Select Sticky File";
inline constexpr const char* kInvalidStickyFile = "Invalid sticky file";

struct StickyFile {
  std::string title, body;
  bool operator==(const StickyFile&) const = default;
};

// The question a note asks before it closes with text typed since it was made, opened or
// saved; Yes closes it. Closing loses work when the title or the body differs from what the
// note last had from a file (or had when it was made); formatting is not kept by a file, so
// it does not count.
inline constexpr const char* kDiscardStickyText = "Discard this note?";

// Splits a file at its first Chr(5); nullopt when there is none (no sticky file). The record's
// end, one CR LF (or a bare LF where a person edited the file), is not part of the body, so
// that saving what was opened gives the same bytes again.
std::optional<StickyFile> ParseStickyFile(std::string_view bytes);
// One record. A Chr(5) in the title would end it early, so it is saved as a blank; the body
// goes unchanged (a reader splits at the first Chr(5)).
std::string FormatStickyFile(std::string_view title, std::string_view body);

// Save: asks for a file (replacing one only after the dialog's question) and writes the record
// whole; a failure shows "Could not save the sticky note: <path>: <reason>" and leaves the old
// file as it was. Cancelling writes nothing. True when the file was written.
bool AskAndSaveSticky(const std::string& title, const std::string& body);
// Open: asks for a file and reads it; a file without Chr(5), or one that cannot be read, shows
// "Invalid sticky file". nullopt when nothing is to change.
std::optional<StickyFile> AskAndOpenSticky();
// The file part of the two commands, without their dialogs.
std::optional<std::string> WriteStickyFile(const std::string& path, const std::string& title,
                                           const std::string& body);  // the failure text
std::optional<StickyFile> ReadStickyFile(const std::string& path);

// A rectangle in twips: a screen's area, or a note's place and size.
struct TwipsRect {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool Meets(const TwipsRect& o) const {
    return left < o.left + o.width && o.left < left + width && top < o.top + o.height &&
           o.top < top + height;
  }
};

// What a new note takes from the settings the note closed last wrote.
struct StickyPlacement {
  bool onTop = true;  // SAOT other than "True" (the closing note was not on top) gives on top
  std::optional<int64_t> left, top, height, width;  // each when stored as a number
};
// `note` is the new note's place and size before any stored value; `screens` the screens'
// areas. A stored width or height below 1500 or beyond every screen's is dropped, and so is a
// stored place that would put the note wholly off every screen (a borderless note without a
// taskbar entry could not be reached); what is dropped keeps the note's own value.
StickyPlacement ReadStickyPlacement(const TwipsRect& note, const std::vector<TwipsRect>& screens);
// SLeft, STop, SHeight, SWidth and SAOT ("True" when the note was not on top), in that order.
void StoreStickyPlacement(const TwipsRect& note, bool onTop);

// One move of the resize grip by dx, dy twips: the new width and height, or nullopt when
// either would fall below 1500 (then neither changes).
std::optional<std::pair<int64_t, int64_t>> ResizedNote(int64_t width, int64_t height, double dx,
                                                       double dy);

}  // namespace kesrow
