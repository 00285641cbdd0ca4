#pragma once
// The About box: the program's name, version, legal notice and web address.
#include <QString>

#include "common/vbform.h"

class LinkLabel;
class QLabel;
class QPushButton;

class about_form : public VbForm {
    Q_OBJECT
public:
    about_form();

    // The address shown; a click opens it with a closing "/". When the
    // desktop cannot open it, the operator is told so.
    static const QString WebAddress;

    // ---- controls ----
    QLabel* Picture1 = nullptr;  // the logo
    QLabel* Label1 = nullptr;    // name
    QLabel* Label2 = nullptr;    // version
    QLabel* Label3 = nullptr;    // legal notice
    LinkLabel* Label4 = nullptr;  // web address
    QPushButton* Command1 = nullptr;  // EXIT

    void Label4_Click();

public slots:
    void Command1_Click();
};
