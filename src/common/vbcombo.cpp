#include "common/vbcombo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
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
    // QComboBox itself picks the entry a typed text matches when the text
    // field's editing finishes: as the focus leaves, inside the mouse press
    // that moved it, and on top of EditEnded. The typed edit's end does it
    // instead (endTypedEdit), once and at its own moment.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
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
    DropEdit();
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
    DropEdit();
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
    DropEdit();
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
    if (e->reason() != Qt::PopupFocusReason && !view()->isVisible()) {
        if (m_endsAfterClick && m_typedEdit && e->reason() == Qt::MouseFocusReason &&
            qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            // The press on the button goes on; its release ends the edit.
            m_endAfterPress = true;
            qApp->installEventFilter(this);
        } else {
            endTypedEdit();
        }
    }
    QComboBox::focusOutEvent(e);
}

void VbCombo::focusInEvent(QFocusEvent* e) {
    // Back in the box before the press was over: the edit goes on.
    m_endAfterPress = false;
    QComboBox::focusInEvent(e);
}

bool VbCombo::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        qApp->removeEventFilter(this);
        // After the release has done what it does (a button's click).
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_endAfterPress) endTypedEdit();
            },
            Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, e);
}

void VbCombo::setEditEndsAfterClick(bool on) { m_endsAfterClick = on; }

void VbCombo::EndEdit() { endTypedEdit(); }

void VbCombo::DropEdit() {
    m_endAfterPress = false;
    m_typedEdit = false;
}

void VbCombo::endTypedEdit() {
    m_endAfterPress = false;
    if (!m_typedEdit) return;
    m_typedEdit = false;
    // A typed text that is exactly an entry's, other than the one QComboBox
    // holds, ends as a pick of it, as QComboBox would have it.
    const int match = findText(Text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match >= 0 && itemText(currentIndex()) != Text()) {
        m_listIndex = match;
        setQtIndexQuietly(match);
        emit Click();
        return;
    }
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
    DropEdit();
    m_listIndex = i;
    // QComboBox has already written the entry's text into the line edit.
    const QString text = itemText(i);
    if (lineEdit()->text() != text) {
        const QSignalBlocker blockEdit(lineEdit());
        lineEdit()->setText(text);
    }
    emit Click();
}
