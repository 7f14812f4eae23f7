/*
 * Builds cDlgMessageBox dialogs from Windows-style type words and checks their icon, button texts,
 * closing answers, default button and foldable details. The suite loads the language table into
 * the global gLanguage once, and each test starts again from en-WW, because the button texts
 * follow the selected language. Except in the last test, boxes are driven without blocking: a box
 * is built, perhaps shown or opened, sent a click or key, and then its state or result is read.
 * The last test goes through the blocking showMessageBox and answers it from a queued timer.
 */
#include "ui/toolkit/message_box.h"

#include "core/base/owner.h"
#include "core/language/language.h"
#include "core/stream/stream.h"
#include "core/util/util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    // Reads the whole resource into a string sized from the stream. Clearing gLanguage before the
    // load keeps entries from earlier use of the global out of the table under test.
    static void SetUpTestSuite() {
        cOwner<cStream> stream(cUtil::getResource(nullptr, "CSV_LANGUAGES", "CSV"));
        ASSERT_TRUE(stream);
        std::string table(static_cast<size_t>(stream->getSize()), '\0');
        stream->read(table.data(), static_cast<int>(table.size()));
        gLanguage->clear();
        gLanguage->loadCsv(table.c_str(), static_cast<int>(table.size()), "en-WW");
    }
    static void TearDownTestSuite() { gLanguage->clear(); }
    // Selecting per test, not once per suite, undoes a language left behind by a test that stopped
    // at an ASSERT while zh-CN was selected.
    void SetUp() override { ASSERT_TRUE(gLanguage->selectLanguage("en-WW")); }

    static QStringList buttonTexts(const cDlgMessageBox& box, unsigned type) {
        QStringList texts;
        for (const int id : cDlgMessageBox::buttonIds(type)) {
            QAbstractButton* button = box.button(id);
            texts.append(button && button->isVisibleTo(&box) ? button->text() : QStringLiteral("<none>"));
        }
        return texts;
    }
};

TEST_F(MessageBoxTest, TheIconDiscFollowsTheTypesIconBits) {
    struct sCase {
        unsigned type;
        const char* skin; // null: the icon is hidden
        const char* glyph;
    };
    // 0x50 lies within the icon bits but equals none of the four icon values above it, so that box
    // must look like one with no icon bits at all.
    const sCase cases[] = {
        {MB_OK | MB_ICONINFORMATION, "msgbox.icon.info", "i"},
        {MB_OK | MB_ICONWARNING, "msgbox.icon.warn", "!"},
        {MB_RETRYCANCEL | MB_ICONERROR, "msgbox.icon.error", "\xC3\x97"},
        {MB_YESNO | MB_ICONQUESTION, "msgbox.icon.query", "?"},
        {MB_OK, nullptr, nullptr},
        {MB_OKCANCEL | 0x50, nullptr, nullptr},
    };
    for (const sCase& c : cases) {
        cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.type);
        box.show();
        auto* icon = box.findChild<QWidget*>(QStringLiteral("msgicon"));
        auto* title = box.findChild<QLabel*>(QStringLiteral("msgtitle"));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("caption"));
        if (!c.skin) {
            EXPECT_FALSE(icon->isVisible()) << c.type;
            EXPECT_LT(title->geometry().left(), icon->geometry().right())
                << "the title takes the icon's place";
            continue;
        }
        EXPECT_TRUE(icon->isVisible()) << c.type;
        EXPECT_GT(title->geometry().left(), icon->geometry().right());
        EXPECT_EQ(icon->property("skin").toString(), QString::fromLatin1(c.skin));
        // The glyph label may carry either of two object names; the test stops only when neither
        // is found.
        QLabel* glyph = box.findChild<QLabel*>(QStringLiteral("msgicon_glyph"));
        if (!glyph)
            glyph = box.findChild<QLabel*>(QStringLiteral("msgicon.glyph"));
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->text(), QString::fromUtf8(c.glyph));
    }
}

TEST_F(MessageBoxTest, ButtonsCarryTheLanguagesTexts) {
    struct sCase {
        const char* language;
        unsigned type;
        QStringList texts;
    };
    const sCase cases[] = {
        {"en-WW", MB_OK, {"Ok"}},
        {"en-WW", MB_OKCANCEL, {"Ok", "Cancel"}},
        {"en-WW", MB_RETRYCANCEL | MB_ICONWARNING, {"Retry", "Cancel"}},
        {"en-WW", MB_YESNOCANCEL, {"Yes", "No", "Cancel"}},
        {"zh-CN", MB_OKCANCEL, {QString::fromUtf8("确定"), QString::fromUtf8("取消")}},
        {"zh-CN", MB_RETRYCANCEL, {QString::fromUtf8("重试"), QString::fromUtf8("取消")}},
        {"zh-CN", MB_YESNO, {QString::fromUtf8("是"), QString::fromUtf8("否")}},
    };
    for (const sCase& c : cases) {
        // The language is switched before the box is built, so the buttons take their texts from
        // this case's language.
        ASSERT_TRUE(gLanguage->selectLanguage(c.language));
        cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.type);
        box.show();
        EXPECT_EQ(buttonTexts(box, c.type), c.texts) << c.language << " " << c.type;
    }
    ASSERT_TRUE(gLanguage->selectLanguage("en-WW"));
    // 42 is not a standard button id; an unknown id gives a null or empty text, not some other
    // button's.
    EXPECT_EQ(cDlgMessageBox::getButtonText(42), QString());
    cDlgMessageBox box(nullptr, QString(), QString(), MB_ABORTRETRYIGNORE);
    for (const QString& text : buttonTexts(box, MB_ABORTRETRYIGNORE))
        EXPECT_FALSE(text.isEmpty() || text == QStringLiteral("<none>")) << "every button has a text";
}

// A set that contains Cancel answers IDCANCEL. The others fall back to one of their own buttons:
// No for Yes/No, Abort for Abort/Retry/Ignore, and OK when it stands alone. The caption button and
// Escape each get a fresh box, so the result of one cannot stand in for the other.
TEST_F(MessageBoxTest, ClosingAnswersCancelOrTheSetsRefusal) {
    struct sCase {
        unsigned type;
        int answer;
    };
    const sCase cases[] = {
        {MB_RETRYCANCEL | MB_ICONWARNING, IDCANCEL},
        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO, IDNO},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_OK | MB_ICONINFORMATION, IDOK},
    };
    for (const sCase& c : cases) {
        {
            cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.type);
            // open() shows the box and returns at once, so the click can be sent from here and the
            // result read afterwards.
            box.open();
            auto* close = box.findChild<QAbstractButton*>(QStringLiteral("btn_close"));
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
            EXPECT_FALSE(box.isVisible());
            EXPECT_EQ(box.result(), c.answer) << "caption button, type " << c.type;
        }
        {
            cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.type);
            box.open();
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_EQ(box.result(), c.answer) << "Escape, type " << c.type;
        }
    }
}

TEST_F(MessageBoxTest, EnterPressesTheDefaultButton) {
    // The MB_DEFBUTTON bits count buttons in set order: MB_DEFBUTTON3 on Yes, No, Cancel lands on
    // Cancel. Without such bits the first button is the default, which is Retry for
    // MB_RETRYCANCEL.
    const std::pair<unsigned, int> cases[] = {
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY},
    };
    for (const auto& [type, answer] : cases) {
        cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), type);
        box.open();
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_EQ(box.result(), answer) << type;
    }
}

// The technical words of a failure sit folded under Details, selectable for a report; opening them
// leaves Enter answering the box.
TEST_F(MessageBoxTest, DetailsUnfoldUnderTheTextAndEnterStillAnswers) {
    // Empty details must create no section at all, so the lookup expects no widget rather than a
    // hidden one.
    cDlgMessageBox plain(nullptr, QStringLiteral("text"), QStringLiteral("caption"), MB_OK);
    plain.setDetails(QString());
    EXPECT_EQ(plain.findChild<QWidget*>(QStringLiteral("msgdetails")), nullptr);

    cDlgMessageBox box(nullptr, QStringLiteral("Installing failed"), QStringLiteral("Prompt"),
                       MB_OK | MB_ICONERROR);
    box.setDetails(QStringLiteral("x.zip could not be stored in the download cache: the disk is full"));
    box.open();
    auto* toggle = box.findChild<QAbstractButton*>(QStringLiteral("btn_details"));
    auto* words = box.findChild<QLabel*>(QStringLiteral("msgdetails_text"));
    ASSERT_TRUE(toggle && words);
    EXPECT_EQ(toggle->text(), QStringLiteral("Details"));
    EXPECT_FALSE(words->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(words->isVisible());
    EXPECT_TRUE(words->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(words->isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), IDOK);
}

// The default answer is marked: drawn as the primary button, every other answer plain.
TEST_F(MessageBoxTest, TheDefaultButtonIsTheOnlyPrimaryOne) {
    const std::pair<unsigned, int> cases[] = {{MB_OKCANCEL, IDOK},
                                              {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                              {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
    for (const auto& [type, primary] : cases) {
        cDlgMessageBox box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), type);
        // Walking the whole set also catches a second button drawn as primary, not just a missing
        // one.
        for (int id : cDlgMessageBox::buttonIds(type)) {
            ASSERT_TRUE(box.button(id));
            EXPECT_EQ(box.button(id)->property("class").toString(),
                      id == primary ? QStringLiteral("btn.primary") : QStringLiteral("btn.default"))
                << type << " " << id;
        }
    }
}

TEST_F(MessageBoxTest, ShowMessageBoxReturnsThePressedButtonsId) {
    // Queued before the call because showMessageBox returns only once the box is answered. The
    // zero timer fires inside the event loop that the box runs, when the box is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<cDlgMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(IDRETRY)->click();
    });
    EXPECT_EQ(showMessageBox(nullptr, QStringLiteral("Blender is running"), QStringLiteral("Prompt"),
                             MB_RETRYCANCEL | MB_ICONWARNING),
              IDRETRY);
}

} // namespace
