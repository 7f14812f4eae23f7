/*
 * Exercises the update-log window with notes that the tests write to a file and parse into a
 * version. The fixture gives one product with one version and a log in two languages;
 * show(product) then picks the version and language, and the tests read the result from child
 * widgets found by object name. A test that needs other notes has the version parse a new file
 * before it calls show.
 */
#include "ui/dlg_log.h"

#include "ui/support/ui_world.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        product_ = world_.addProduct("P_ONE", "tessel");
        version_ = cUiWorld::addVersion(product_, "1.3");
        const std::string path = world_.home.file("log.txt");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // parseLog reads it. The escaped bytes are the UTF-8 form of 更快, which the Chinese check
        // expects.
        std::ofstream(path) << "<en-WW>\nFaster start.\nFewer clicks.\n<zh-CN>\n\xE6\x9B\xB4\xE5\xBF\xAB\n";
        version_->parseLog(path.c_str());
    }
    QString title() { return log_.findChild<QLabel*>(QStringLiteral("txt_title"))->text(); }
    QTextBrowser* notes() { return log_.findChild<QTextBrowser*>(QStringLiteral("txt_log")); }

    cUiWorld world_;
    cProduct* product_ = nullptr;
    cVersion* version_ = nullptr;
    // Declared before log_, which takes it as parent: log_ is destroyed first and leaves the
    // parent's child list, so the parent does not delete a member.
    QWidget owner_;
    cDlgLog log_{&owner_};
};

TEST_F(LogWindowTest, ShowsTheSelectedVersionsNotesInTheCurrentLanguage) {
    log_.show(product_);
    ASSERT_TRUE(log_.isVisible());
    EXPECT_EQ(title(), QStringLiteral("Update log [1.3]"));
    EXPECT_EQ(log_.windowTitle(), title()) << "the task bar's title speaks the same language";
    EXPECT_TRUE(notes()->toPlainText().startsWith(QStringLiteral("Faster start.")));

    // Closing hides; the next show is in the language chosen meanwhile.
    QTest::mouseClick(log_.findChild<QPushButton*>(QStringLiteral("btn_close")), Qt::LeftButton);
    EXPECT_FALSE(log_.isVisible());
    ASSERT_TRUE(gLanguage->selectLanguage("zh-CN"));
    log_.show(product_);
    EXPECT_EQ(title(), QStringLiteral("更新内容[1.3]"));
    EXPECT_EQ(notes()->toPlainText().trimmed(), QStringLiteral("更快"));

    // Without a selected version the window keeps what it showed.
    QTest::keyClick(&log_, Qt::Key_Escape);
    EXPECT_FALSE(log_.isVisible());
    product_->selectedVersion = -1;
    log_.show(product_);
    EXPECT_EQ(title(), QStringLiteral("更新内容[1.3]"));
}

TEST_F(LogWindowTest, ABlankLineBetweenParagraphsTakesLessRoomThanALineOfText) {
    const std::string path = world_.home.file("paragraphs.txt");
    std::ofstream(path) << "<en-WW>\nFaster snapping.\n\nSeveral fixes.\nFewer clicks.\n";
    version_->parseLog(path.c_str());
    log_.show(product_);
    QTextDocument* document = notes()->document();
    // height(2) needs the top of block 3, so four blocks must exist: text, blank, text, text.
    ASSERT_GE(document->blockCount(), 4);
    // The room a block takes: from its top to the next block's.
    const auto height = [&](int index) {
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        return layout->blockBoundingRect(document->findBlockByNumber(index + 1)).top() -
               layout->blockBoundingRect(document->findBlockByNumber(index)).top();
    };
    const qreal line = QFontMetricsF(document->defaultFont()).lineSpacing();
    // Text lines keep at least their natural spacing and all the same; the blank line is less than one.
    EXPECT_GE(height(0), line);
    EXPECT_EQ(height(2), height(0));
    EXPECT_GT(height(1), 0);
    EXPECT_LT(height(1), line);
}

TEST_F(LogWindowTest, NotesAreShownAsPlainText) {
    const std::string path = world_.home.file("markup.txt");
    std::ofstream(path) << "<en-WW>\nSee <b>bold</b> <img src=\"file:///etc/x.png\">\n";
    version_->parseLog(path.c_str());
    log_.show(product_);
    EXPECT_EQ(notes()->toPlainText().trimmed(),
              QStringLiteral("See <b>bold</b> <img src=\"file:///etc/x.png\">"));
}

TEST_F(LogWindowTest, AScreenChangeTakesTheNormalisedScaleOnlyWhenItDiffers) {
    struct sCase {
        int dpi;
        int scale;
        bool changed;
    };
    // The cases share one window, so their order matters: a result depends on the scale the window
    // already has. 150 dpi is 156 %, which becomes 150 and changes nothing after 144; 130 dpi is
    // 135 %, which becomes 125; 400 dpi is 417 %, which becomes 300.
    const sCase cases[] = {{96, 100, false},  {144, 150, true}, {150, 150, false}, {120, 125, true},
                           {130, 125, false}, {400, 300, true}, {192, 200, true}};
    for (const sCase& c : cases) {
        EXPECT_EQ(log_.applyDpi(c.dpi), c.changed) << c.dpi;
        EXPECT_EQ(log_.scale(), c.scale) << c.dpi;
    }
}

} // namespace
