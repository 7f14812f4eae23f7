// The main window against the demo vendor server on loopback: the engine started by the window, with
// Qt's loop running the foundation's tick as in the program.

#include "ui/dlg_main.h"

#include "ui/language_text.h"
#include "ui/toolkit/list_view.h"
#include "ui/toolkit/qt_message_port.h"

#include "setup/engine_world.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class MainWindowDemoTest : public EngineTest {
protected:
    void TearDown() override {
        window_.reset();
        EngineTest::TearDown();
    }
    void startWindow(std::initializer_list<const char*> arguments) {
        cStringList list;
        list.append("QvSetup");
        list.append("-cacert");
        list.append(server_->caFile().c_str());
        for (const char* argument : arguments)
            list.append(argument);
        window_ = std::make_unique<cDlgMain>();
        window_->init(list, "QvSetup", demoServerList());
        window_->show();
    }
    QString text(QWidget* row, const char* name) {
        auto* label = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }

    cQtMessagePort port_;
    std::unique_ptr<cDlgMain> window_;
};

TEST_F(MainWindowDemoTest, ShowsTheCatalogueAndTheCurrentProductsRows) {
    port_.install();
    startWindow({"-appid", "1011", "-language", "en-WW"});
    ASSERT_TRUE(runUntil([&] {
        if (gQvSetup.products.empty() || !window_->pluginList()->isEnabled())
            return false;
        for (const auto& product : gQvSetup.products)
            if (product->plugins.empty())
                return false;
        return true;
    })) << gQvSetup.lastNetworkError.buffer;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("txt_title"))->text(),
              QStringLiteral("QELVO Plugin Installer [2026-09-24]"));
    cListView* products = window_->productList();
    for (size_t i = 0; i < gQvSetup.products.size(); ++i) {
        const QString name = qv::ui::languageText(gQvSetup.products[i]->name.buffer);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(text(products->rowAt(static_cast<int>(i)), "txt_name"), name);
    }
    // -appid 1011 is the third product: its row is selected and its details and rows are shown.
    const cProduct* current = gQvSetup.getCurrentProduct();
    ASSERT_EQ(current, gQvSetup.products[2].get());
    EXPECT_EQ(products->selection(), 2);
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("product_txt_name"))->text(),
              qv::ui::languageText(current->name.buffer));
    // Its own versions came after its row was selected by the first reply.
    EXPECT_EQ(window_->findChild<QComboBox*>(QStringLiteral("product_cbo_versions"))->count(),
              static_cast<int>(current->versions.size()));
    cListView* plugins = window_->pluginList();
    ASSERT_TRUE(plugins->rowAt(0));
    EXPECT_EQ(text(plugins->rowAt(0), "txt_name"), qv::ui::utf8(current->plugins[0]->name));
    EXPECT_EQ(current->plugins[0]->row, plugins->rowAt(0));
    EXPECT_EQ(text(plugins->rowAt(0), "txt_state"), QStringLiteral("Not Installed"));
    EXPECT_TRUE(window_->statusLine()->text().isEmpty());

    // Quit shuts the engine down before the window goes.
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("btn_quit")), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(gQvSetup.products.empty());
    EXPECT_EQ(plugins->rowAt(0), nullptr);
}

} // namespace
