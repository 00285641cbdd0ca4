#pragma once
// An editable combo box with the change handling the program's windows rely
// on: a text set by the program runs Change just as the operator's typing does
// (once per keystroke); setting the text already held runs nothing; emptying
// the list runs nothing; adding items selects nothing. Choosing an entry, by
// the operator from the list or by the program through setListIndex, runs
// Click and not Change.
//
// A text the operator types is one edit: Change runs at each keystroke, and
// EditEnded once the edit is over (Return, or the focus leaving the box for
// anything but its own list); a typed text that is exactly the text of an
// entry (case and all) other than the one last chosen ends as a pick of that
// entry instead, as QComboBox has it: Click, and the entry becomes the list
// index. A pick from the list or a text set by the program ends a typed edit
// without EditEnded: they run Click or Change.
//
// A box whose edit's end may open a window (setEditEndsAfterClick) lets a
// mouse press on a button that takes the focus end the edit only once the
// press is over, after what its release does: the window would otherwise
// open inside the press, take the release, and with it the click. The
// button's own handler then comes first: it ends the edit (EndEdit) before
// it acts on the text, or drops it (DropEdit) with a window that discards it.
//
// A screen reader calls the box by its text; its text field carries what the
// box is for, the box's accessible name as it stands when the box shows.
#include <QComboBox>

class VbCombo : public QComboBox {
    Q_OBJECT
public:
    explicit VbCombo(QWidget* parent = nullptr);

    int ListCount() const;
    // Entry i; an empty text outside the list.
    QString List(int i) const;
    // The chosen entry; -1 after typing, after Clear, and while the text was
    // set by the program to a text that matches no entry.
    int ListIndex() const;
    // Chooses entry i: its text becomes the text and Click runs. -1 empties
    // the text and chooses nothing, running nothing; other values are ignored.
    void setListIndex(int i);

    QString Text() const;
    // Runs Change unless the text is already s. The entry with exactly this
    // text (the first, case-sensitive) becomes the list index, else -1.
    void setText(const QString& s);

    // Appends an entry; selects nothing, runs nothing.
    void AddItem(const QString& s);
    // Empties the list and the text; runs nothing.
    void Clear();

    // Whether the Change being run comes from the operator's keystroke.
    bool Typing() const;

    // A press on a button ends a typed edit after the button's click (see above); off by default.
    void setEditEndsAfterClick(bool on);
    // Ends a typed edit that has not ended yet, as Return does (EditEnded or Click).
    void EndEdit();
    // Ends a typed edit that has not ended yet without EditEnded: its text is left as typed.
    void DropEdit();

signals:
    void Change();
    void Click();
    void EditEnded();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onTextEdited();
    void onActivated(int i);
    void setQtIndexQuietly(int i);
    void endTypedEdit();

    int m_listIndex = -1;
    bool m_typing = false;     // a keystroke's Change is running
    bool m_typedEdit = false;  // typed text whose edit has not ended yet
    bool m_endsAfterClick = false;  // setEditEndsAfterClick
    bool m_endAfterPress = false;  // it ends once the mouse press that took the focus is over
};
