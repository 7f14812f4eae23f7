#pragma once

#include "core/language/language.h"
#include "setup/qvsetup_event.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class cAdapterPluginList;
class cAdapterProductList;
class cDlgLog;
class cListView;
class cStringList;
class cTable;
class QLabel;
class QScreen;

namespace Ui {
class CardDetails;
class DlgMain;
} // namespace Ui

// The installer's main window: the product list, the current product's details and plug-in rows, the
// language choice, clear cache, quit and the status line, under a drawn caption (frameless; drag the
// caption to move, min, max/restore, close). It starts the engine (init), hears every engine event as
// its cQvSetupEvent and re-texts itself as a cLanguageHandler; closing it shuts the engine down first.
//
// Threads: UI thread only. Made and destroyed by the entry function (or a test); owns its log window
// (made when a log is first shown), the details card's controls (made when the card is first shown or
// reached), both list adapters and every control. The engine's objects are looked up
// when used, never kept.
class cDlgMain : public QWidget, public cQvSetupEvent, public cLanguageHandler {
    Q_OBJECT
public:
    explicit cDlgMain(QWidget* parent = nullptr);
    ~cDlgMain() override;

    // Registers as language listener and starts the engine with the built-in language table and server
    // list, from the program's own command line; both lists then bind their (still empty) rows.
    void init();
    // The same with the command line, program file name and server list given (tests, other front
    // ends); servers (taken over) null uses the built-in list.
    void init(const cStringList& arguments, const char* programFileName, cTable* servers);

    // Moves the window to the centre of screen (its own screen when null), sized to fit its available
    // area: never larger than it, whatever the scale, with the caption on screen.
    void centreOn(QScreen* screen);
    // Where a window of the wanted size (at least minimum where there is room) goes in available.
    [[nodiscard]] static QRect fittedGeometry(const QRect& available, const QSize& wanted,
                                              const QSize& minimum);

    void onPluginListChanged() override;
    void onDownloadProgress(cVersion* version, float fraction) override;
    void onUpdateChecked(int error) override;
    void onShowUpdateLog(cProduct* product) override;
    void onProductChanged(cProduct* product) override;
    void onInstallProgress(cPlugin* plugin, int fileIndex) override;
    void onUninstallProgress(cPlugin* plugin, int fileIndex) override;
    void onCatalogueChecked(int error) override;
    void onLanguageChanged(cLanguage* language) override;

    // The controls' actions.
    void onProductSelected(int index);
    void onLanguageSelected(int index);
    void onClearCache();
    // Starts an update of every installed row, of every product, that has a newer version and no job;
    // each is its own job (a running host is asked about row by row).
    void onUpdateAll();
    // Opens the more-information address when it is an http or https address; false otherwise.
    bool openMoreInfo();

    [[nodiscard]] cListView* productList() const;
    [[nodiscard]] cListView* pluginList() const;
    [[nodiscard]] cAdapterProductList* productAdapter() const { return productAdapter_; }
    [[nodiscard]] cAdapterPluginList* pluginAdapter() const { return pluginAdapter_; }
    // Null until a log was first shown.
    [[nodiscard]] cDlgLog* logWindow() const { return dlgLog_; }
    [[nodiscard]] QLabel* statusLine() const;

    // Makes the cards' controls that are to show first, then shows or hides the window.
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectControls();
    void start(const cStringList* arguments, const char* programFileName, cTable* servers);
    void fillVersions(const cProduct& product);
    void showInstallStep(cPlugin* plugin, int fileIndex, const char* formatId);
    // A row's job has ended: its failure (one the user did not ask for) is told in a box, its success
    // (with any notice) on the status line.
    void jobEnded(cPlugin* plugin, bool uninstall);
    // Every installed row, of every product, that has a newer version and no job under way.
    [[nodiscard]] static std::vector<cPlugin*> updatableRows();
    // Whether any row of any product has a job under way.
    [[nodiscard]] static bool anyJob();
    // Tells a failed job (an uninstall when uninstall is set) in plain words with what to do, its
    // technical reason under Details.
    void showJobFailure(cPlugin* plugin, bool uninstall);
    // The start-up card stands in the details pane until the catalogue is in: "Connecting..." while it
    // is on its way, the reason and Retry when it failed.
    void showStartup();
    // The current product's details card, its controls made on first use: the start-up card stands in
    // its place until the catalogue is in, so a start need not build, style and measure them before the
    // window first shows.
    Ui::CardDetails& details();
    // Puts the words of the current language on the details card's own controls.
    void textDetails();
    // Makes what the cards to be shown still lack: the details card's controls, the plug-in list's least
    // width in this language. Called when the window or a card is shown.
    void prepareCards();
    // Keeps the plug-in list at least as wide as a row needs, so a small window never overlaps a row's
    // controls; measured again in each language, since a row's words change with it. A list not on screen
    // is measured when it is shown: the start-up card hides it at start, and the measure would open
    // fonts that the first frame does not need.
    void keepRowsWhole();
    // Enables what must wait while any job runs (Clear Cache).
    void syncBusy();
    // Shows exactly one of max and restore for the window's state.
    void syncMaxRestore();
    void shutdownEngine();

    std::unique_ptr<Ui::DlgMain> ui_;
    std::unique_ptr<Ui::CardDetails> details_; // null until the details card is first needed
    cAdapterProductList* productAdapter_ = nullptr;
    cAdapterPluginList* pluginAdapter_ = nullptr;
    cDlgLog* dlgLog_ = nullptr;
    bool started_ = false;
    bool rowsMeasured_ = false;  // the plug-in list's least width was measured in the current language
    bool closeWhenIdle_ = false; // asked to close: the jobs were told to stop, and it closes once they have
    QString recoveryNote_;       // what the start mended, shown until the first job
    std::map<const cPlugin*, QString> jobFrom_; // each queued job's row version before it
    QSize designMinimum_;                       // the layout's minimum size, before a small screen lowered it
    bool dragging_ = false;
    QPoint dragOffset_;
};
