/*
 * Builds a frameless modal box from one type value and returns the id of the button that ended it.
 * The constructor gets a widget tree from a form class or from buildInCode, then fills it by
 * looking widgets up by object name, so both sources must use the same names. Icon, button set and
 * default button are each decoded from their own bits of the type. Button clicks and closing both
 * end in done() with a button id, which exec() hands to the caller.
 */
#include "ui/toolkit/message_box.h"

#include "core/language/language.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#ifdef QV_MSGBOX_FORM
#include "ui_msgbox.h"
#endif

namespace {

// The box's geometry, as the msgbox layout has it.
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 144;
constexpr int kCaptionHeight = 40;
constexpr int kIconSize = 16;
constexpr int kTextMaxWidth = 300;
constexpr int kTextPadding = 10;
constexpr int kButtonBarHeight = 50;
constexpr int kOneButtonWidth = 100;
constexpr int kButtonWidth = 90;
// Ascending from one without gaps, because setUpButtons takes the set's size minus one as its page
// index: a two-button set uses page 1.
constexpr int kButtonsPerPage[] = {1, 2, 3};
constexpr const char* kButtonNames[] = {"button1st", "button2nd", "button3rd"};

struct sIcon {
    unsigned bits;
    const char* skin;
    const char* glyph;
};
constexpr unsigned kIconMask = 0xF0;
constexpr sIcon kIcons[] = {
    {MB_ICONERROR, "msgbox.icon.error", "\xC3\x97"}, // U+00D7 multiplication sign
    {MB_ICONQUESTION, "msgbox.icon.query", "?"},
    {MB_ICONWARNING, "msgbox.icon.warn", "!"},
    {MB_ICONINFORMATION, "msgbox.icon.info", "i"},
};

// Button set, icon and default button each have their own hex digit. Type 0x124 splits into 4
// (Yes, No), 0x20 (question icon) and, after the shift, 1, which makes the second button, No, the
// default.
constexpr unsigned kButtonSetMask = 0x0F;
constexpr unsigned kDefaultButtonMask = 0xF00;
constexpr int kDefaultButtonShift = 8;

struct sButtonText {
    int id;
    const char* stringId;
    // The template's own text, kept when the language table has none.
    const char* templateText;
};
// Has a row for each id buttonIds can return, so a button whose language text is empty still gets
// a template text in setUpButtons. A new id needs a row here too.
constexpr sButtonText kButtonTexts[] = {
    {IDOK, "IDS_OK", "\xE7\xA1\xAE\xE5\xAE\x9A"},
    {IDCANCEL, "IDS_CANCEL", "\xE5\x8F\x96\xE6\xB6\x88"},
    {IDABORT, "IDS_ABORT", "\xE4\xB8\xAD\xE6\xAD\xA2"},
    {IDRETRY, "IDS_RETRY", "\xE9\x87\x8D\xE8\xAF\x95"},
    {IDIGNORE, "IDS_IGNORE", "\xE5\xBF\xBD\xE7\x95\xA5"},
    {IDYES, "IDS_YES", "\xE6\x98\xAF"},
    {IDNO, "IDS_NO", "\xE5\x90\xA6"},
};

// A style sheet rule that selects on a property is evaluated when the widget is polished, so
// changing the property alone can leave the old look. Unpolishing and polishing again applies the
// new value.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The page switch may be a stacked widget or a tab widget without headers.
QWidget* switchPage(QWidget* pages, int index) {
    if (auto* stack = qobject_cast<QStackedWidget*>(pages)) {
        stack->setCurrentIndex(index);
        return stack->widget(index);
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(pages)) {
        tabs->setCurrentIndex(index);
        return tabs->widget(index);
    }
    return nullptr;
}

// The page's button by name; a form tool may have suffixed names repeated across pages ("button1st_2").
QAbstractButton* pageButton(QWidget* page, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    // Searches this page only, since the names repeat across pages. The underscore is part of the
    // prefix, so a longer name without it does not match.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        const QString objectName = button->objectName();
        if (objectName == wanted || objectName.startsWith(wanted + QLatin1Char('_')))
            return button;
    }
    return nullptr;
}

} // namespace

cDlgMessageBox::cDlgMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
    : QDialog(parent), type_(type) {
#ifdef QV_MSGBOX_FORM
    QV_MSGBOX_FORM form;
    form.setupUi(this);
#else
    buildInCode();
#endif
    // The caption is drawn by the box itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowTitle(caption);
    if (auto* title = findChild<QLabel*>(QStringLiteral("msgtitle")))
        title->setText(caption);
    if (auto* body = findChild<QLabel*>(QStringLiteral("msgtext")))
        body->setText(text);
    if (auto* close = findChild<QAbstractButton*>(QStringLiteral("btn_close"))) {
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QAbstractButton::clicked, this, &cDlgMessageBox::reject);
    }
    (void)OnSetIcon(type);
    setUpButtons(type);
    adjustSize();
}

// Leaves texts, icon and button roles to the constructor's later steps. Those find the widgets by
// the object names set here, and a name that is not found just skips its step, so a renamed widget
// stays unfilled.
void cDlgMessageBox::buildInCode() {
    setObjectName(QStringLiteral("msgbox"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* caption = new QWidget(this);
    caption->setObjectName(QStringLiteral("msgcaption"));
    caption->setFixedHeight(kCaptionHeight);
    auto* captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(12, 0, 12, 0);
    captionRow->setSpacing(8);
    auto* icon = new QWidget(caption);
    icon->setObjectName(QStringLiteral("msgicon"));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setAttribute(Qt::WA_StyledBackground);
    auto* iconBox = new QHBoxLayout(icon);
    iconBox->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new QLabel(icon);
    glyph->setObjectName(QStringLiteral("msgicon_glyph"));
    glyph->setAlignment(Qt::AlignCenter);
    iconBox->addWidget(glyph);
    icon->hide();
    captionRow->addWidget(icon);
    auto* title = new QLabel(caption);
    title->setObjectName(QStringLiteral("msgtitle"));
    title->setProperty("class", QStringLiteral("cardTitle"));
    captionRow->addWidget(title, 1);
    auto* close = new QToolButton(caption);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setProperty("class", QStringLiteral("iconbtn"));
    close->setProperty("skin", QStringLiteral("cap.close"));
    close->setFixedSize(kIconSize, kIconSize);
    captionRow->addWidget(close);
    root->addWidget(caption);

    auto* bodyRow = new QHBoxLayout();
    bodyRow->setContentsMargins(kTextPadding, kTextPadding, kTextPadding, kTextPadding);
    auto* body = new QLabel(this);
    body->setObjectName(QStringLiteral("msgtext"));
    body->setProperty("class", QStringLiteral("txtMain"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setMaximumWidth(kTextMaxWidth);
    bodyRow->addWidget(body, 1);
    root->addLayout(bodyRow, 1);

    auto* pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("btnSwitch"));
    pages->setFixedHeight(kButtonBarHeight);
    for (const int count : kButtonsPerPage) {
        auto* page = new QWidget(pages);
        auto* row = new QHBoxLayout(page);
        row->addStretch(1);
        for (int i = 0; i < count; ++i) {
            auto* button = new QPushButton(page);
            button->setObjectName(QString::fromLatin1(kButtonNames[i]));
            button->setProperty("class", QStringLiteral("btn.primary"));
            button->setFixedWidth(count == 1 ? kOneButtonWidth : kButtonWidth);
            row->addWidget(button);
        }
        row->addStretch(1);
        pages->addWidget(page);
    }
    root->addWidget(pages);
}

bool cDlgMessageBox::OnSetIcon(unsigned type) {
    auto* icon = findChild<QWidget*>(QStringLiteral("msgicon"));
    if (!icon)
        return false;
    const sIcon* chosen = nullptr;
    for (const sIcon& each : kIcons) {
        // The whole field is compared, not single bits: the warning value 0x30 contains the bits
        // of error 0x10 and question 0x20, so a bit test would match all three. Type 0x34 gives
        // 0x30 and picks the warning.
        if ((type & kIconMask) == each.bits)
            chosen = &each;
    }
    if (!chosen) {
        icon->hide();
        return true;
    }
    icon->setProperty("skin", QString::fromLatin1(chosen->skin));
    repolish(icon);
    // The glyph label is optional and may carry either of two names; without it the disc still
    // gets its skin and the result is true.
    auto* glyph = findChild<QLabel*>(QStringLiteral("msgicon_glyph"));
    if (!glyph)
        glyph = findChild<QLabel*>(QStringLiteral("msgicon.glyph"));
    if (glyph)
        glyph->setText(QString::fromUtf8(chosen->glyph));
    icon->show();
    return true;
}

QString cDlgMessageBox::getButtonText(int id) {
    for (const sButtonText& each : kButtonTexts) {
        if (each.id == id)
            return QString::fromUtf8(gLanguage->getString(each.stringId));
    }
    return QString();
}

QList<int> cDlgMessageBox::buttonIds(unsigned type) {
    // The order matters beyond looks: id i goes to button i of the page, and the default button
    // bits count along it. A set value not listed here gets a lone OK, as MB_OK does.
    switch (type & kButtonSetMask) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int cDlgMessageBox::closeAnswer(unsigned type) {
    const QList<int> ids = buttonIds(type);
    // Tried in this order because Yes No Cancel holds two refusals and Cancel must win over No.
    // Yes No falls to No.
    for (const int refusal : {IDCANCEL, IDNO, IDABORT}) {
        if (ids.contains(refusal))
            return refusal;
    }
    return IDOK;
}

// Runs once, from the constructor: a second run would add click connections and list entries to
// those already there.
void cDlgMessageBox::setUpButtons(unsigned type) {
    const QList<int> ids = buttonIds(type);
    auto* pages = findChild<QWidget*>(QStringLiteral("btnSwitch"));
    QWidget* page = pages ? switchPage(pages, static_cast<int>(ids.size()) - 1) : nullptr;
    if (!page)
        return;
    // Clamped to the last button: MB_DEFBUTTON3 shifts to 2, but Yes No ends at index 1, so No
    // becomes the default.
    const int defaultIndex =
        std::min(static_cast<int>((type & kDefaultButtonMask) >> kDefaultButtonShift), int(ids.size()) - 1);
    for (int i = 0; i < ids.size(); ++i) {
        QAbstractButton* button = pageButton(page, kButtonNames[i]);
        if (!button)
            continue;
        const int id = ids[i];
        QString text = getButtonText(id);
        if (text.isEmpty()) {
            for (const sButtonText& each : kButtonTexts) {
                if (each.id == id)
                    text = QString::fromUtf8(each.templateText);
            }
        }
        button->setText(text);
        // The id is captured by value because the handler runs long after this pass of the loop
        // has ended.
        connect(button, &QAbstractButton::clicked, this, [this, id] { done(id); });
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            // As on Windows: Enter presses the focused button, which is the default one until Tab moves on.
            push->setAutoDefault(true);
            push->setDefault(i == defaultIndex);
        }
        // The default answer is the one drawn in the brand's colour; the others are plain, so OK and
        // Cancel never look alike.
        const QString look =
            i == defaultIndex ? QStringLiteral("btn.primary") : QStringLiteral("btn.default");
        if (button->property("class").toString() != look) {
            button->setProperty("class", look);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
        if (i == defaultIndex)
            button->setFocus(Qt::OtherFocusReason);
        // The two lists are parallel: button() finds the index of an id in one and reads the
        // other. A button missing from the page is skipped before this point, so they stay in
        // step.
        shown_.append(button);
        shownIds_.append(id);
    }
}

QAbstractButton* cDlgMessageBox::button(int id) const {
    const int index = static_cast<int>(shownIds_.indexOf(id));
    return index < 0 ? nullptr : shown_[index];
}

// With no native window yet, or when the platform declines to start the move, the press goes on to
// QDialog as usual.
void cDlgMessageBox::mousePressEvent(QMouseEvent* event) {
    // The drawn caption moves the frameless box, as a system caption would.
    if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight && windowHandle() &&
        windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

// QDialog calls this for Escape and for a close request, and the caption button is connected to
// it. The inherited version would end with 0, which is none of the button ids.
void cDlgMessageBox::reject() {
    done(closeAnswer(type_));
}

int showMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
                   const QString& details) {
    // The box lives on this stack frame while exec() runs its own event loop. Details go in first,
    // so the box opens with its Details button in place.
    cDlgMessageBox box(parent, text, caption, type);
    box.setDetails(details);
    return box.exec();
}

// A second call adds nothing, as the panel is then found by name; nor does a layout that is not a
// box layout, since the insertion needs one. With caption, text and buttons as items 0 to 2, the
// panel goes in at index 2 and the buttons move to 3.
void cDlgMessageBox::setDetails(const QString& details) {
    auto* root = qobject_cast<QBoxLayout*>(layout());
    if (details.isEmpty() || !root || findChild<QWidget*>(QStringLiteral("msgdetails")))
        return;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("msgdetails"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kTextPadding, 0, kTextPadding, kTextPadding);
    column->setSpacing(kTextPadding / 2);
    auto* toggle = new QPushButton(QString::fromUtf8(gLanguage->getString("IDS_DETAILS")), panel);
    toggle->setObjectName(QStringLiteral("btn_details"));
    toggle->setProperty("class", QStringLiteral("link"));
    toggle->setFlat(true);
    toggle->setCheckable(true);
    toggle->setCursor(Qt::PointingHandCursor);
    // Not a default button: Enter keeps answering the box.
    toggle->setAutoDefault(false);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto* text = new QLabel(details, panel);
    text->setObjectName(QStringLiteral("msgdetails_text"));
    text->setProperty("class", QStringLiteral("txtSub"));
    text->setWordWrap(true);
    text->setMaximumWidth(kTextMaxWidth);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->hide();
    column->addWidget(text);
    // The label starts hidden, so the box is refitted on each toggle to take in its height or give
    // it back.
    connect(toggle, &QPushButton::toggled, this, [this, text](bool open) {
        text->setVisible(open);
        adjustSize();
    });
    // Above the buttons, the root's last item.
    root->insertWidget(root->count() - 1, panel);
    adjustSize();
}
