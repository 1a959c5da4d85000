// A rich-text document (platform/core/rich_doc.h) in a QTextDocument and back, exactly:
// text, font names, sizes in half points, colours, bold, italic, underline, paragraph
// alignment and the paragraph marks (a QTextBlock's char format: what an empty paragraph
// shows in). Nothing here reads markup; text goes in as characters only.
#pragma once

#include <QString>
#include <QTextCharFormat>
#include <vector>

#include "platform/core/rich_doc.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace kesrow::forms {

// The text layout's cost grows with the square of a paragraph's length (a line of a megabyte
// took minutes to show), so a longer line is shown as paragraphs of at most kShownLineMax
// UTF-16 units, split at shown breaks: paragraph breaks that are only shown, never part of
// the text. The paragraph after a shown break carries kAfterShownBreak in its char format;
// that mark is the only record of where the shown breaks stand (it follows edits and undo).
// A line past kVeryLongLine takes paragraphs of kVeryLongLineMax: at 2000 (and at 1000) a
// 50 MB line had not finished Qt's step-wise layout after twenty minutes, while everyday
// long paragraphs keep their few shown breaks far apart.
inline constexpr int kShownLineMax = 2000;
inline constexpr int kVeryLongLineMax = 500;
inline constexpr qsizetype kVeryLongLine = 1 << 20;
inline constexpr int kAfterShownBreak = QTextFormat::UserProperty + 1;

// True for a paragraph (not the first) that follows a shown break.
bool AfterShownBreak(const QTextBlock& b);
// f without the shown break's mark: what typed or inserted text, and a paragraph the user
// breaks, must take.
QTextCharFormat WithoutShownBreak(QTextCharFormat f);
// A text of kPackLinesFrom UTF-16 units or more is filled with its short lines packed into
// paragraphs of up to kShownLineMax units, one line separator (U+2028) between them: the
// layout keeps a few hundred bytes for every paragraph, so a 100 MB message of short lines
// cost a gigabyte as one paragraph a line. Inside the box a line separator is a line break
// like any other: it reads back as one.
inline constexpr qsizetype kPackLinesFrom = 1 << 20;
// Inserts text at c (no selection) in format f, with a shown break wherever the paragraph at
// c would run past kShownLineMax; with `pack`, its lines are packed as above.
void InsertShownText(QTextCursor& c, const QString& text, const QTextCharFormat& f,
                     bool pack = false);
// The document positions of the shown breaks of [from, to), in order, appended to `out`.
void ReadShownBreaks(const QTextDocument& doc, int from, int to, std::vector<int>& out);

// The Qt character format of f; an empty font name stands for the defaults' font.
QTextCharFormat QtCharFormat(const CharFormat& f, const CharFormat& defaults);
// The format of a Qt character format; what it leaves unset takes the defaults.
CharFormat CharFormatOf(const QTextCharFormat& f, const CharFormat& defaults);

Qt::Alignment QtAlignment(ParaAlign align);
ParaAlign ParaAlignOf(Qt::Alignment align);  // justified text counts as left

// Appends normalised paragraphs at c, the document's end, long lines split as above; with
// `first`, the first of them is the paragraph c stands in (an empty document's only one).
void InsertParagraphs(QTextCursor& c, const std::vector<Paragraph>& paragraphs,
                      const CharFormat& defaults, bool first);

// Replaces the whole content of qdoc by doc (normalised first), long lines split at shown
// breaks as above. The undo history is cleared: the content is new.
void FillQTextDocument(QTextDocument& qdoc, const RichDoc& doc, const CharFormat& defaults);

// The content of qdoc, normalised, without its shown breaks; text comes out as
// UTF-8.
RichDoc DocFromQTextDocument(const QTextDocument& qdoc, const CharFormat& defaults);

}  // namespace kesrow::forms
