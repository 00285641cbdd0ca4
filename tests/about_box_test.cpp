// The About box: modeless, its texts, and the web address it opens.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/form1.h"
#include "app/forms.h"
#include "common/link_label.h"
#include "common/open_url.h"
#include "live_display/about_form.h"
#include "support/program_fixture.h"

namespace {

class AboutBox : public ProgramTest {
protected:
    // Counts the About boxes that are both top-level and visible, so a second box opened beside
    // the first would count as 2, while a loaded but hidden box counts as 0.
    static int OpenAboutBoxes() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<about_form*>(w) && w->isVisible()) ++n;
        return n;
    }
};

TEST_F(AboutBox, OpensModelessOnceAndLetsTheMainWindowGoOn) {
    F().About->trigger();
    // No modal widget after the trigger means the box leaves the main window usable.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(forms::isLoaded<about_form>());
    about_form* box = &forms::get<about_form>();
    EXPECT_TRUE(box->isVisible());
    F().About->trigger();  // open already: to the front, no second box
    EXPECT_EQ(&forms::get<about_form>(), box);
    EXPECT_EQ(OpenAboutBoxes(), 1);
    box->Command1->click();  // EXIT
    // EXIT unloads the form, not just hides it, so the next trigger builds a fresh box.
    EXPECT_FALSE(forms::isLoaded<about_form>());
}

// The box opens on EXIT, so Return closes it at once and opens no browser.
TEST_F(AboutBox, OpensOnExitSoReturnClosesIt) {
    F().About->trigger();
    about_form& box = forms::get<about_form>();
    // The focus starts on EXIT, so Return presses EXIT rather than the address label.
    EXPECT_EQ(box.focusWidget(), box.Command1);
    QTest::keyClick(box.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(forms::isLoaded<about_form>());
    // An empty openedUrls shows the Return went to EXIT only; the address label was never
    // activated.
    EXPECT_TRUE(openedUrls.isEmpty());
}

TEST_F(AboutBox, ShowsNameVersionNoticeAndAddress) {
    // Asking forms::get loads the box without showing it, which is enough to read its texts and
    // fonts.
    about_form& box = forms::get<about_form>();
    EXPECT_EQ(box.windowTitle(), "About VELDAR TAMBRIX");
    struct Text {
        QLabel* label;
        const char* text;
        double points;
        bool bold;
    };
    for (const Text& t : {Text{box.Label1, "VELDAR TAMBRIX", 13.5, true}, Text{box.Label2, "version 1.1", 12, false},
                          Text{box.Label4, "www.example.com/tambrix", 12, false}}) {
        // The trace names the failing label's text, so a mismatch in the loop says which of the
        // three labels it was.
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.label->text(), t.text);
        EXPECT_DOUBLE_EQ(t.label->font().pointSizeF(), t.points);
        EXPECT_EQ(t.label->font().bold(), t.bold);
        EXPECT_TRUE(t.label->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(box.Label3->text().count('\n'), 1);  // two lines
    EXPECT_DOUBLE_EQ(box.Label3->font().pointSizeF(), 9.75);
    // The pointing-hand cursor marks the address as clickable, as a link would be.
    EXPECT_EQ(box.Label4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.Picture1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(box.Command1->text(), "EXIT");
}

TEST_F(AboutBox, EveryClickOnTheAddressOpensItInTheBrowser) {
    F().About->trigger();
    about_form& box = forms::get<about_form>();
    // Two clicks on the address must give two openings; the click on Label2 must give none.
    QTest::mouseClick(box.Label4, Qt::LeftButton);
    QTest::mouseClick(box.Label4, Qt::LeftButton);
    QTest::mouseClick(box.Label2, Qt::LeftButton);  // not the address
    // The label shows the bare address, but the opener receives it with https scheme and a
    // trailing slash, so the label text is turned into a full URL before opening.
    const QUrl expected(QStringLiteral("https://www.example.com/tambrix/"));
    EXPECT_EQ(openedUrls, QList<QUrl>({expected, expected}));
    // A successful opening reports nothing to the operator.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(expected.host().endsWith(QStringLiteral("example.com")));
    EXPECT_TRUE(box.isVisible());
}

// Without a mouse: Tab reaches the address, and Return, Enter or Space opens
// it as a click does; other keys do not.
TEST_F(AboutBox, TheAddressOpensFromTheKeyboard) {
    F().About->trigger();
    about_form& box = forms::get<about_form>();
    // Making the box the active window lets Tab and the key clicks below reach its widgets in the
    // test.
    QApplication::setActiveWindow(&box);
    box.Command1->setFocus();
    QTest::keyClick(box.Command1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box.Label4);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    for (const Key& k : {Key{Qt::Key_Return, Qt::NoModifier, true}, Key{Qt::Key_Enter, Qt::KeypadModifier, true},
                         Key{Qt::Key_Space, Qt::NoModifier, true}, Key{Qt::Key_A, Qt::NoModifier, false},
                         Key{Qt::Key_Return, Qt::ControlModifier, false}}) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        // Clearing before each key makes each count that key's own: 1 for Return, keypad Enter and
        // Space, 0 for A and Ctrl+Return.
        openedUrls.clear();
        QTest::keyClick(box.Label4, k.key, k.modifiers);
        EXPECT_EQ(openedUrls.size(), k.opens ? 1 : 0);
    }
    // No key, opening or not, closes the box.
    EXPECT_TRUE(forms::isLoaded<about_form>());
}

// A screen reader finds the address as a link and can press it.
TEST_F(AboutBox, AScreenReaderPressesTheAddressAsALink) {
    about_form& box = forms::get<about_form>();
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(box.Label4);
    EXPECT_EQ(link->role(), QAccessible::Link);
    // The spoken name is the address itself, taken from about_form::WebAddress.
    EXPECT_EQ(link->text(QAccessible::Name), about_form::WebAddress);
    EXPECT_TRUE(link->state().focusable);
    // Asserted, so the press below is never made through a null action interface.
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(openedUrls, QList<QUrl>({QUrl(QStringLiteral("https://www.example.com/tambrix/"))}));
}

// No browser: the operator is told, the box stays open.
TEST_F(AboutBox, AnAddressThatCannotBeOpenedIsReported) {
    // The replaced opener fails every URL, which takes the click down the reporting path.
    SetOpenUrlHandler([](const QUrl&) { return false; });
    about_form& box = forms::get<about_form>();
    // Shown here since no About trigger opens it in this test.
    box.show();
    QTest::mouseClick(box.Label4, Qt::LeftButton);
    // Told in a box that holds nothing, like the About box itself.
    EXPECT_EQ(notices, QStringList({"Could not open www.example.com/tambrix in a web browser.\r\n"
                                    "Please type the address into a web browser yourself."}));
    // The notice is the only message given, and it carries the program's title.
    EXPECT_EQ(messages, notices);
    EXPECT_EQ(messageTitles, QStringList({ProgramTitle}));
    EXPECT_TRUE(box.isVisible());
}

}  // namespace
