// A rich-text document (platform/core/rich_doc.h) in a QTextDocument and back, exactly:
// text, font names, sizes in half points, colours, bold, italic, underline, paragraph
// alignment and the paragraph marks (a QTextBlock's char format: what an empty paragraph
// shows in). Nothing here reads markup; text goes in as characters only.
#pragma once

#include <QTextCharFormat>

#include "platform/core/rich_doc.h"

class QTextDocument;

namespace kesrow::forms {

// The Qt character format of f; an empty font name stands for the defaults' font.
QTextCharFormat QtCharFormat(const CharFormat& f, const CharFormat& defaults);
// The format of a Qt character format; what it leaves unset takes the defaults.
CharFormat CharFormatOf(const QTextCharFormat& f, const CharFormat& defaults);

Qt::Alignment QtAlignment(ParaAlign align);
ParaAlign ParaAlignOf(Qt::Alignment align);  // justified text counts as left

// Replaces the whole content of qdoc by doc (normalised first). The undo history is
// cleared: the content is new.
void FillQTextDocument(QTextDocument& qdoc, const RichDoc& doc, const CharFormat& defaults);

// The content of qdoc, normalised; text comes out as UTF-8.
RichDoc DocFromQTextDocument(const QTextDocument& qdoc, const CharFormat& defaults);

}  // namespace kesrow::forms
