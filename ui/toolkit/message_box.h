#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QLabel;
class QStackedWidget;

// The message-box types and answers, with the values of the Windows message box: a type is one button
// set, one icon and one default button added together; the answer is the id of the button pressed.
// (Where the system header defines them already, its identical values stand.)
#ifndef MB_OK
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
#endif

// The program's themed message box: the msgbox layout (caption with the icon disc "msgicon" and its
// glyph, title "msgtitle", close button "btn_close"; text "msgtext"; the page switch "btnSwitch" with one,
// two and three buttons "button1st" to "button3rd"), filled for one type. The icon disc takes its skin
// through the "skin" property, which the style sheet selects on. Buttons are laid out in the Windows
// order of the set (OK Cancel; Abort Retry Ignore; Yes No Cancel; Yes No; Retry Cancel), their texts from
// the language table; Enter presses the default button (or the one Tab moved to). Closing the box (caption
// button or Escape) answers Cancel, or in a set without Cancel: No for Yes/No, Abort for Abort/Retry/Ignore,
// OK for OK.
//
// Threads: UI thread only. Owned by whoever makes it (showMessageBox makes one per call on the stack).
class cDlgMessageBox : public QDialog {
    Q_OBJECT
public:
    // Builds the widget tree and fills it for text, caption and type.
    cDlgMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type);

    // Skins the icon disc and sets its glyph by the icon bits of type; no known icon bits hide it (the
    // title then starts at the left edge). False when the layout has no "msgicon".
    bool OnSetIcon(unsigned type);
    // The current language's text for a button id; "" for an id without one.
    [[nodiscard]] static QString getButtonText(int id);

    // The answer closing the box gives for a type's button set.
    [[nodiscard]] static int closeAnswer(unsigned type);
    // The button ids of a type's set, in their order on the box.
    [[nodiscard]] static QList<int> buttonIds(unsigned type);
    // The shown button that answers id, or null.
    [[nodiscard]] QAbstractButton* button(int id) const;
    // Adds the technical detail of a failure (the system's or the library's words, a path) under a
    // Details button that shows and hides it; selectable, so it can be copied into a report. Nothing is
    // added for "".
    void setDetails(const QString& details);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;

private:
    void buildInCode();
    void setUpButtons(unsigned type);

    unsigned type_ = 0;
    QList<QAbstractButton*> shown_;
    QList<int> shownIds_;
};

// Shows a modal message box and returns the id of the button pressed (IDOK ...). Texts and caption are
// shown as given; callers take them from the language table.
int showMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
                   const QString& details = QString());
