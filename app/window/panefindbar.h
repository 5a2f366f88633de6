#pragma once
// The find bar above the inspector: finds text in the Atoms, Text or Hex pane, whichever is
// shown. Enter or F3 finds the next match, Shift+Enter or Shift+F3 the previous one, Escape
// closes the bar, from the bar and from every area given to closeOnEscapeIn().

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QShortcut;

namespace tallow {

class LineView;
class StatusText;

class PaneFindBar : public QWidget {
    Q_OBJECT

public:
    // `currentPane` names the pane to search, or null when the shown pane holds no text.
    PaneFindBar(std::function<LineView*()> currentPane, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    // What the last search said: empty, or why nothing was selected.
    QString status() const;
    // Escape anywhere in `area` (and its children) closes the bar while it is open.
    void closeOnEscapeIn(QWidget* area);
    // Its controls in the order Tab visits them.
    QList<QWidget*> focusOrder() const;

public slots:
    void open();
    void findNext() { find(true); }
    void findPrevious() { find(false); }
    // Hides the bar; the focus, if it was in the bar, goes to the pane it searched.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void find(bool forward);

    std::function<LineView*()> currentPane_;
    QLineEdit* edit_ = nullptr;
    QList<QShortcut*> escapes_;
    StatusText* status_ = nullptr;
    QList<QWidget*> focusOrder_;
};

}  // namespace tallow
