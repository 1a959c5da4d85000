// Emoji of a subject and a sender, each in one encoded word, drawn in the viewer's labels
// from a font that has them rather than as the missing-glyph box.
#include <gtest/gtest.h>

#include <QLabel>

#include "tests/forms/drawn_glyphs.h"
#include "tests/support/encoded_mail.h"
#include "tests/viewer/ui/viewer_fixture.h"
#include "viewer/frmDisp.h"

namespace kesrow {
namespace {

using EmojiLabelsTest = test::ViewerTest;

TEST_F(EmojiLabelsTest, SubjectAndSenderLabelsDrawTheEmojiAsGlyphs) {
  View(test::MessageOfText("From: =?UTF-8?B?QW5uIPCfjoI=?= <ann@x.test>\r\n"
                           "To: bob@x.test\r\n"
                           "Subject: =?UTF-8?B?8J+OifCfjoIgUGFydHk=?=\r\n\r\nhello\r\n"),
       0);
  ASSERT_EQ(Viewers().size(), 1u);
  frmDisp& v = *Viewers().back();
  EXPECT_EQ(v.Caption(), "\xF0\x9F\x8E\x89\xF0\x9F\x8E\x82 Party");
  for (forms::Label* label : {&v.lblSubject, &v.lblFrom}) {
    QLabel* q = label->Native();
    Pump();
    const QString shown = q->text();
    SCOPED_TRACE(shown.toStdString());
    ASSERT_NE(test::Boxed(shown), shown);
    EXPECT_EQ(test::MissingGlyphs(q->font(), shown), 0);
    const QImage glyphs = test::Drawn(q);
    ASSERT_FALSE(glyphs.isNull());
    q->setText(test::Boxed(shown));  // the same place and size, the box in the emoji's place
    ASSERT_GT(test::MissingGlyphs(q->font(), q->text()), 0);
    EXPECT_TRUE(test::Drawn(q) != glyphs) << "drawn as the missing-glyph box";
  }
}

}  // namespace
}  // namespace kesrow
