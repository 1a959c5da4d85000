// What a viewer shows for one stored message, worked out without any window: the header
// labels and hidden state, the Outbox mode, the part list with its part files, the body
// text (plain or RTF) and the status line; then the part display, the attachment name and
// the extraction that the viewer's list and Extract button run. The window only copies
// these values into its controls (always as plain text unless `rtf` says otherwise).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/prompter.h"
#include "platform/core/app_error.h"
#include "mail/message_reader.h"
#include "mail/mime.h"
#include "viewer/part_files.h"
#include "mail/message_record.h"
#include "platform/core/progress.h"

namespace kesrow {

inline constexpr const char* kOutOfMemoryText =
    "There is not enough memory to display this message, it most likely contains an attached "
    "file.";

// A selection in the shown text, in bytes with CR LF as two.
struct TextSelection {
  uint64_t start = 0, length = 0;
};

// A pending search hit: where the search found its text in the message's shown text
// (ReadMessage::ShownText), and whether it compared without regard to letter case.
struct SearchHitMark {
  uint64_t start = 0, length = 0;
  bool ignoreCase = false;
};
// Reads the pending search hit (SearchHit, SearchHitStart, SearchHitLength,
// SearchHitIgnoreCase) and clears it, so that no later viewer selects it again. nullopt
// when none is pending.
std::optional<SearchHitMark> TakeSearchHit();

// The text a search found, to be found again in the text the body box holds (an RTF body
// is laid out by the box, so offsets alone would not do).
struct FoundText {
  std::string text;
  bool ignoreCase = false;
};
// Where the found text stands in `shown` (the body box's text): its first occurrence, as
// the search takes the first one in the shown text, letter case compared as the search
// compared it (A-Z only). An empty text (a hit in a header field) selects nothing at 0;
// nullopt when the box does not hold it.
std::optional<TextSelection> FindShownHit(std::string_view shown, const FoundText& found);

// A body text longer than this shows its beginning and a line saying how much is left
// (kShortenedNote): a rich-text box holds several times a text's size, so a text of
// gigabytes would not fit. The whole text stays with the viewer's logic for the commands.
inline constexpr uint64_t kShownTextLimit = uint64_t{1} << 30;
// The box's editor keeps its heights in 26.6 fixed point: past about 33 million pixels
// (some two million lines) it breaks down and never ends. A text the editor shows (an
// Outbox copy's, an RTF document's) of more shown lines than this (a line of more than
// kBytesPerShownLine counting once for each such stretch) shows its beginning as a text
// past kShownTextLimit does; a read-only plain text shows in the box's plain view whole.
inline constexpr uint64_t kShownLineLimit = 1'800'000;
inline constexpr uint64_t kBytesPerShownLine = 100;
// The limit in force (tests lower it); 0 restores kShownTextLimit.
void SetShownTextLimit(uint64_t bytes);
uint64_t ShownTextLimit();
// The line after the beginning of a shortened text: `left` bytes are not shown.
std::string ShortenedNote(uint64_t left);

// The body box, the Extract button and the status line as one display leaves them.
struct BodyDisplay {
  std::string text;
  bool rtf = false;          // load `text` as an RTF document; otherwise as plain text
  bool showExtract = false;  // cmdExtract visible
  std::optional<std::string> status;  // StatusBar1 panel 1; nullopt: not written
};

struct MessageDisplay {
  std::string replyTo;       // lblReply
  std::string tag;           // the window's Tag: the account index as decimal text
  bool outbox = false;       // button 3 Tag "Resend", button 2 disabled, body editable
  std::string forwardToolTip;  // button 3
  // The message's To, From and Subject as shown (decoded): Reply, Resend, Forward, Save and
  // Print take them from here, whatever the labels make of them.
  std::string to, from, subject;
  std::string toLabel, fromLabel, subjectLabel, timeLabel;
  std::string caption;       // the window caption: the subject
  std::string header;        // lblHead
  std::string partStem;      // lblFile: "" for a single-part message
  bool showPartList = false; // cboMIME visible
  std::vector<std::string> partEntries;
  int selectedPart = -1;     // cboMIME ListIndex
  BodyDisplay body;
  std::optional<FoundText> find;  // the search hit, to select in the shown text
  int64_t msgNumber = 0;     // lblMsgNumb
};

// The logic behind one viewer window; it owns the part files of the shown message, which
// go when it is closed or destroyed.
class MessageView {
 public:
  // Works out the display of msg. Throws AppError or std::bad_alloc; the part files
  // written so far are then gone again.
  void Open(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex,
            std::optional<SearchHitMark> searchHit);
  const MessageDisplay& display() const { return display_; }
  // The display for the window to fill, its body text moved out (a big text is not kept
  // twice); display() keeps the rest.
  MessageDisplay TakeDisplay();
  // The whole body when the box shows only its beginning (longer than ShownTextLimit);
  // nullptr when the box shows it whole. Reply, Forward, Resend, Save and Print take it.
  // A text past 1 GiB, or one the editor shows (an Outbox copy's, RTF) past 1.8 million
  // shown lines (its layout heights are 26.6 fixed point: about 33 million pixels), shows
  // its beginning and ShortenedNote; the whole is kept here, and Reply, Forward, Resend,
  // Save and Print take it.
  const BodyDisplay* WholeBody() const { return whole_ ? &*whole_ : nullptr; }
  // The whole body's plain text (an RTF body's text): what the box would show.
  std::string WholePlainText() const;
  const PartFiles& partFiles() const { return files_; }

  // The part display of list entry `index`, read back from its part file. Throws AppError.
  BodyDisplay ShowPart(int index) const;
  // The handler form: failures are reported (LogError "frmDisp" "cboMIME_Click"); nullopt
  // then, and for an index outside the list. A text beyond ShownTextLimit is shortened,
  // its whole kept for WholeBody.
  std::optional<BodyDisplay> ChoosePart(int index);

  // The file name to propose for entry `index`: the safe leaf of its attachment name, ""
  // when it names none (the dialog then proposes no name at all).
  std::string ProposedFileName(int index) const;
  // Decodes the content of entry `index` (the file's bytes, as the reader gives them) whole
  // into memory, then writes it to a temporary file beside `path` and renames it over: a
  // failure leaves `path` as it was.
  // Throws AppError.
  void ExtractPart(int index, const std::string& path) const;
  // The Extract button: asks for the file with the save dialog (which asks before replacing
  // a file) and extracts; a cancel writes nothing; failures are reported (LogError
  // "frmDisp" "cmdExtract"). True when a file was written.
  bool ExtractToFile(int index);
  // The viewer's progress bar (Bar), shown while an attachment is decoded.
  void SetProgressBar(ProgressView* bar) { bar_ = bar; }
  // The viewer's file dialog: it keeps its filter between uses in this viewer.
  FileDialogRequest& fileDialog() { return fileDialog_; }

  // The window closes: the part files are deleted.
  void Close() { files_.Remove(); }

 private:
  // The part list and its files: a multipart message's leaves, or a single part that is
  // a file of its own. False when it has none or there is no data folder for part files.
  bool ShowParts(const ReadMessage& read);
  // The body box for the message's shown text.
  static BodyDisplay ShownBody(const ReadMessage& read);
  // Entry `index` read back from its part file; offsets are into `fileText`.
  MessageLeaf ReadPart(int index, std::string& fileText) const;
  // The body as the box is to show it: its beginning when it is longer than the limit, the
  // whole then kept in whole_.
  BodyDisplay Shortened(BodyDisplay body);

  MessageDisplay display_;
  PartFiles files_;
  FileDialogRequest fileDialog_;
  ProgressView* bar_ = nullptr;
  bool multipart_ = false;  // the parts listed are a multipart message's
  std::optional<BodyDisplay> whole_;  // the whole body of a shortened display
  // Each listed part as the reader read it, its offsets into its part file's text: a part
  // file is read back as its part was read, never split anew by rules of its own.
  std::vector<MessageLeaf> partLeaves_;
};

// The part display rules for one part (its leaf and content as read back): a text part
// shows its text whatever its transfer encoding; a file (ShowsAsFile) shows as one, and
// `forView` gives View's own first display, which shows it as kBase64BodyText.
BodyDisplay DisplayPart(const MessageLeaf& leaf, std::string_view content,
                        std::string_view entry, bool forView, bool multipart);

// The report of a failed View: the memory box for "out of memory", else LogError.
void ReportViewFailure(const AppError& e);

}  // namespace kesrow
