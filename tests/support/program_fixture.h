#pragma once
// A fresh program per test: virtual clock, simulated instruments, a program
// folder of its own with an empty "db" folder, and message boxes answered
// without a modal loop.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <vector>

#include "common/msgbox.h"
#include "platform/clock/clock.h"
#include "platform/visa/sim.h"

class Form1;
class VbCombo;

// Thrown by the test's end-of-program handler, so Exit returns to the test.
struct ProgramEnded {};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the simulated instruments (default: cards of 20 and 10 channels).
    std::vector<visa::sim::Instrument*> InstallInstruments(const std::vector<int>& cards);
    // The main window, made and loaded on first use.
    Form1& F();
    // The record folder of this test's program.
    QString DbFolder() const;

    // Waits in real time, for at most 10 s, until no printout thread is left
    // running; fails the test when one is.
    static void WaitForPrintouts();

    // Runs f on the next modal window to open (from inside its event loop).
    // Fails the test when no modal window opens.
    static void WhenModal(std::function<void(QWidget*)> f);

    platform::VirtualClock clock;
    QTemporaryDir dir;
    std::vector<visa::sim::Instrument*> instruments;
    // Every message box text, in order, and the titles.
    QStringList messages;
    QStringList messageTitles;
    // The texts among them shown in boxes the program does not wait for.
    QStringList notices;
    // Those of them still open: an owner has not closed them.
    QStringList openNotices;
    // How message boxes are answered (default: OK / Yes).
    std::function<MsgResult(const QString& text, MsgButtons)> answer;
    // The colour each colour dialog started on, in order.
    std::vector<std::uint32_t> colorDialogs;
    // Every web address handed to the desktop, in order (no browser opens).
    QList<QUrl> openedUrls;
    // How colour dialogs are answered (default: Cancel).
    std::function<std::optional<std::uint32_t>(std::uint32_t initial)> colorAnswer;
};

// A combo box's list entries, in order.
QStringList Entries(const VbCombo* combo);
