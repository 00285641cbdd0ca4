/*
 * Builds the About window: a logo, centred captions at fixed twip positions, a clickable address
 * that opens a web browser, and an EXIT button that unloads the window through the registry.
 */
#include "live_display/about_form.h"

#include <QLabel>
#include <QPushButton>

#include "common/link_label.h"
#include "common/msgbox.h"
#include "common/open_url.h"
#include "common/twips.h"
#include "common/window_registry.h"
#include "live_display/window_pictures.h"

const QString about_form::WebAddress = QStringLiteral("www.example.com/tambrix");

namespace {

// Makes a label of type Label, QLabel unless another is given such as LinkLabel, which needs a
// constructor taking text and parent. It centres the text at pointSize points and places it by
// twips.
template <class Label = QLabel>
Label* CentredLabel(QWidget* parent, const QString& text, double pointSize, double left, double top, double width,
                    double height) {
    auto* l = new Label(text, parent);
    // The font is copied, resized and set back, because QWidget::font returns a copy.
    QFont f = l->font();
    f.setPointSizeF(pointSize);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    Place(l, left, top, width, height);
    return l;
}

}  // namespace

about_form::about_form() {
    setWindowTitle(QStringLiteral("About VELDAR TAMBRIX"));
    setFixedSize(Tw(4680), Tw(3090));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(LogoPicture());
    Picture1->setAccessibleName(QStringLiteral("VELDAR logo"));
    Picture1->setAlignment(Qt::AlignCenter);
    Place(Picture1, 240, 240, 495, 495);

    Label1 = CentredLabel(this, QStringLiteral("VELDAR TAMBRIX"), 13.5, 840, 240, 3615, 375);
    // Bold is taken from the label's current font, so the 13.5 point size set by CentredLabel is
    // kept.
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = CentredLabel(this, QStringLiteral("version 1.1"), 12, 120, 840, 4455, 375);
    Label3 = CentredLabel(this, QStringLiteral("(C) VELDAR. All rights reserved.\nProvided as is, without any warranty."),
                          9.75, 0, 1440, 4695, 615);
    Label4 = CentredLabel<LinkLabel>(this, WebAddress, 12, 0, 2040, 4575, 375);
    connect(Label4, &LinkLabel::Click, this, &about_form::Label4_Click);

    Command1 = new QPushButton(QStringLiteral("EXIT"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 0, 2640, 4695, 375);
    connect(Command1, &QPushButton::clicked, this, &about_form::Command1_Click);
    // The box opens on EXIT, so Return closes it; on the address it would open a browser.
    Command1->setFocus();
}

void about_form::Label4_Click() {
    // The box holds nothing, as the About box itself holds neither the main window nor a run.
    if (!OpenWebAddress(QUrl(QStringLiteral("https://") + WebAddress + QStringLiteral("/"))))
        MsgNotice(QStringLiteral("Could not open ") + WebAddress +
                  QStringLiteral(" in a web browser.\r\nPlease type the address into a web browser yourself."));
}

// Unloading instead of hiding runs Form_Unload and deletes the window, so the next show builds it
// again.
void about_form::Command1_Click() { forms::unload<about_form>(); }

