#include "common/vbcombo.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>

VbCombo::VbCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Neither completion nor Enter may change the text behind the program's
    // back: no inline completion, no inserting, no jump to a matching entry.
    lineEdit()->setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &VbCombo::onTextEdited);
    connect(this, qOverload<int>(&QComboBox::activated), this, &VbCombo::onActivated);
}

int VbCombo::ListCount() const { return count(); }

QString VbCombo::List(int i) const { return (i >= 0 && i < count()) ? itemText(i) : QString(); }

int VbCombo::ListIndex() const { return m_listIndex; }

QString VbCombo::Text() const { return lineEdit()->text(); }

void VbCombo::setQtIndexQuietly(int i) {
    // QComboBox writes the entry's text into the line edit; the caller puts
    // the text it wants back afterwards.
    if (currentIndex() == i) return;
    const QSignalBlocker blockSelf(this);
    const QSignalBlocker blockEdit(lineEdit());
    const QString text = lineEdit()->text();
    setCurrentIndex(i);
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void VbCombo::setListIndex(int i) {
    if (i < -1 || i >= count()) return;
    m_typedEdit = false;
    m_listIndex = i;
    setQtIndexQuietly(i);
    {
        const QSignalBlocker blockEdit(lineEdit());
        const QString text = i >= 0 ? itemText(i) : QString();
        if (lineEdit()->text() != text) lineEdit()->setText(text);
    }
    if (i >= 0) emit Click();
}

void VbCombo::setText(const QString& s) {
    if (s == Text()) return;
    m_typedEdit = false;
    const QScopedValueRollback<bool> fromProgram(m_typing, false);
    const int match = findText(s, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_listIndex = match;
    setQtIndexQuietly(match);
    {
        const QSignalBlocker blockEdit(lineEdit());
        lineEdit()->setText(s);
    }
    emit Change();
}

void VbCombo::AddItem(const QString& s) {
    // A plain QComboBox makes the first entry of an empty list current and
    // writes its text into the line edit; undo both.
    const int before = currentIndex();
    {
        const QSignalBlocker blockSelf(this);
        const QSignalBlocker blockEdit(lineEdit());
        const QString text = lineEdit()->text();
        addItem(s);
        if (currentIndex() != before) setCurrentIndex(before);
        if (lineEdit()->text() != text) lineEdit()->setText(text);
    }
}

void VbCombo::Clear() {
    const QSignalBlocker blockSelf(this);
    const QSignalBlocker blockEdit(lineEdit());
    clear();
    lineEdit()->clear();
    m_listIndex = -1;
    m_typedEdit = false;
}

bool VbCombo::Typing() const { return m_typing; }

void VbCombo::showEvent(QShowEvent* e) {
    lineEdit()->setAccessibleName(accessibleName());
    QComboBox::showEvent(e);
}

// The box holds the focus for its text field and passes it the keys.
void VbCombo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) endTypedEdit();
    QComboBox::keyPressEvent(e);
}

void VbCombo::focusOutEvent(QFocusEvent* e) {
    // Opening the box's own list goes on with the edit: a pick ends it.
    if (e->reason() != Qt::PopupFocusReason && !view()->isVisible()) endTypedEdit();
    QComboBox::focusOutEvent(e);
}

void VbCombo::endTypedEdit() {
    if (!m_typedEdit) return;
    m_typedEdit = false;
    emit EditEnded();
}

void VbCombo::onTextEdited() {
    // Typed text chooses no entry, even one that matches.
    m_listIndex = -1;
    m_typedEdit = true;
    const QScopedValueRollback<bool> typed(m_typing, true);
    emit Change();
}

void VbCombo::onActivated(int i) {
    m_typedEdit = false;
    m_listIndex = i;
    // QComboBox has already written the entry's text into the line edit.
    const QString text = itemText(i);
    if (lineEdit()->text() != text) {
        const QSignalBlocker blockEdit(lineEdit());
        lineEdit()->setText(text);
    }
    emit Click();
}
