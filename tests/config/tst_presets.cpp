// The preset buttons against the simulated radio, which answers in the program's time: buttons filled from the
// preset files at start-up, saving a preset from the radio, programming the radio from one, and
// the pop-up menu's view, delete, rename and description edit, with the files on disk.
#include "app/KeyboardAccess.h"
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "config/frmViewer.h"
#include "link/TerminalPane.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "support/FullDisk.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using Files = QMap<QString, QStringList>;
// Registers the map of file name to file lines so that QTest::addColumn<Files> can carry it in
// data rows. Each key is a name under Presets and each value holds that file's lines.
Q_DECLARE_METATYPE(Files)

namespace {

// Caption, tooltip, Tag and font size of one button.
using ButtonState = QStringList;

// The state a button should have when no preset fills its slot. Any case that must leave a slot
// alone compares against this. Filled buttons in the rows instead show a 9-point font and an empty
// Tag.
ButtonState freeButton()
{
    return {"(Empty)", "", "EMPTY", "8"};
}

// Reads the four fields in the same order as ButtonState, so COMPARE_TEXTS can match the result
// against a row. The point size goes in as text, for example "9".
ButtonState stateOf(const QPushButton *b)
{
    return {b->text(), b->toolTip(), b->property("Tag").toString(), QString::number(b->font().pointSize())};
}

// The Presets folder inside the rig's environment. The window reads preset files from here at
// start-up and saves new ones here.
QString presetFolder(RadioRig &rig)
{
    return rig.env().path("Presets");
}

// Ends every line with CR LF, including the last, and writes the text as Latin-1.
void writeLines(const QString &path, const QStringList &lines)
{
    // Creating the parent first lets a test write into a Presets folder that does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QString &line : lines)
        f.write(line.toLatin1() + "\r\n");
}

// Builds a preset file's lines: three header lines (slot, description, caption), then a firmware
// line and two settings lines. Everything from index 3 on does not depend on the arguments, so
// menuActions can check that the body stays the same after an edit.
QStringList preset(int slot, const QString &name, const QString &caption)
{
    return {QStringLiteral("#PresetFile%1").arg(slot), "#Name:" + name, "#PresetCaption:" + caption,
            "#With Firmware Version:  17-2851A01 3.2.0  01Jan2024", "ADDR 1001", "XADDR 3"};
}

// Keeps the file name and the slot line in step, so Preset3.txt always carries #PresetFile3.
void writePreset(RadioRig &rig, int slot, const QString &name, const QString &caption)
{
    writeLines(rig.env().path(QStringLiteral("Presets/Preset%1.txt").arg(slot)), preset(slot, name, caption));
}

// The text the first input box of every save must show. savePreset checks it against the first
// dialog shown.
const QString CaptionPrompt = QStringLiteral("Enter a short name for the preset.\r\n\r\n"
                                             "This will be displayed as the preset\r\nbutton caption.\r\n\r\n"
                                             "(Limit 12 Chars.)");

} // namespace

// Each test builds a fresh rig with RIG and writes the files it needs. It then opens the window or
// connects it, and queues dialog answers before the action that will show the dialogs. Last, it
// checks the buttons, the files on disk, the messages shown and the lines the simulated radio
// received.
class TestPresets : public QObject
{
    Q_OBJECT
    const KeyboardAccess keys;

private slots:
    // Each row gives the files to write, a button index, which is the slot minus one (slot 2 is
    // index 1), and the state expected on that button.
    void buttonsFromPresetFiles_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<int>("index");
        QTest::addColumn<ButtonState>("state");
        const QStringList tower = preset(2, "Tower site master", "Tower");
        QTest::newRow("a preset fills the button its slot line names") << Files{{"Preset2.txt", tower}} << 1
                                                                       << ButtonState{"Tower", "Tower site master", "", "9"};
        // Other.txt carries #PresetFile2 and still fills index 1, so the slot comes from the line
        // inside the file, not from its name.
        QTest::newRow("the slot line decides, not the file name") << Files{{"Other.txt", tower}} << 1
                                                                  << ButtonState{"Tower", "Tower site master", "", "9"};
        // The prefixes are matched without regard to case, and a file of only three header lines
        // is enough to fill a button.
        QTest::newRow("prefixes in any case")
            << Files{{"Preset3.txt", {"#presetfile3", "#NAME:Pump", "#presetCAPTION:P3"}}} << 2
            << ButtonState{"P3", "Pump", "", "9"};
        QTest::newRow("upper-case extension is read") << Files{{"PRESET2.TXT", tower}} << 1
                                                      << ButtonState{"Tower", "Tower site master", "", "9"};
        // Only files ending in .txt, in any case, are read. This .bak copy leaves slot 2 free.
        QTest::newRow("other extensions are ignored") << Files{{"Preset2.bak", tower}} << 1 << freeButton();
        // There are six buttons, indexes 0 to 5. A file naming slot 7 fills none of them, so index
        // 5 (slot 6) stays free.
        QTest::newRow("slot 7 changes no button") << Files{{"Preset7.txt", preset(7, "Seven", "Seven")}} << 5
                                                  << freeButton();
        // Preset1.txt whose slot line says 0 leaves index 0 free. The file name alone does not
        // place it in slot 1.
        QTest::newRow("slot 0 changes no button") << Files{{"Preset1.txt", preset(0, "Zero", "Zero")}} << 0
                                                  << freeButton();
        // The slot line must come first. With #Name ahead of it, no button takes the file.
        QTest::newRow("a description before the slot line changes no button")
            << Files{{"Preset2.txt", {"#Name:Early", "#PresetFile2", "#PresetCaption:Early"}}} << 1 << freeButton();
    }

    // Buttons are filled when the window opens, so the files must be written before openWindow.
    void buttonsFromPresetFiles()
    {
        QFETCH(Files, files);
        QFETCH(int, index);
        QFETCH(ButtonState, state);
        RIG(rig);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeLines(presetFolder(rig) + QLatin1Char('/') + it.key(), it.value());
        frmCorvista &w = rig.openWindow();
        COMPARE_TEXTS(stateOf(w.cmdPre[index]), state);
        // Without a connection, every button checked here stays disabled, whether a preset fills
        // it or not.
        QVERIFY(!w.cmdPre[index]->isEnabled());
        // Start-up also points the shared ini path at the rig's environment.
        QCOMPARE(shared().IniFilePath, rig.env().path("KarvelWCQXConfig.ini"));
    }

    // Six slots exist. Save stays available while at least one of them is free.
    void connectEnablesUsedButtonsAndSaveWhileASlotIsFree_data()
    {
        QTest::addColumn<int>("presets");
        QTest::addColumn<bool>("saveEnabled");
        QTest::newRow("five presets leave SAVE TO PRESET enabled") << 5 << true;
        QTest::newRow("six presets disable SAVE TO PRESET") << 6 << false;
    }

    // Writes slots 1 to presets and then connects. With presets = 5, cmdPre[0..4] become enabled,
    // cmdPre[5] stays disabled, and save stays enabled because slot 6 is free.
    void connectEnablesUsedButtonsAndSaveWhileASlotIsFree()
    {
        QFETCH(int, presets);
        QFETCH(bool, saveEnabled);
        RIG(rig, writableRadio());
        for (int slot = 1; slot <= presets; ++slot)
            writePreset(rig, slot, QStringLiteral("Site %1").arg(slot), QStringLiteral("S%1").arg(slot));
        frmCorvista &w = connectQuietly(rig);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w.cmdPre[i]->isEnabled(), i < presets);
        QCOMPARE(w.cmdSaveToPreset->isEnabled(), saveEnabled);
    }

    // Inputs are queued input-box answers in order (caption, then description), and answers are
    // queued message-box answers. An empty caption means no preset file is expected. Before lists
    // files placed in Presets first, and kept lists the files expected afterwards besides
    // Preset1.txt and any new Preset2.txt.
    void savePreset_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("caption");   // empty: nothing saved
        QTest::addColumn<QStringList>("messages");   // %1: the preset file
        QTest::addColumn<QStringList>("before");     // in Presets before the save; "log": the open log there
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("short caption and description") << QStringList{"Tower", "Tower site master"} << QList<int>{}
                                                       << "Tower" << QStringList{} << QStringList{} << QStringList{};
        // "Tower Site 12" has 13 characters. It is offered cut to 12, "Tower Site 1", and OK
        // accepts the cut.
        QTest::newRow("13 characters are offered cut to 12")
            << QStringList{"Tower Site 12", "Tower site master"} << QList<int>{Msg::OK} << "Tower Site 1"
            << QStringList{"Pre-set button caption will be\r\n\r\ntruncated to: Tower Site 1"} << QStringList{} << QStringList{};
        // Cancel at the cut shows the caption box again. The next queued input, "Tower", is taken
        // and then the description follows.
        QTest::newRow("Cancel at the cut asks again")
            << QStringList{"Tower Site 12", "Tower", "Tower site master"} << QList<int>{Msg::Cancel} << "Tower"
            << QStringList{"Pre-set button caption will be\r\n\r\ntruncated to: Tower Site 1"} << QStringList{} << QStringList{};
        // No to the cancel question shows the caption box again, so three inputs are used in all.
        QTest::newRow("empty caption answered No asks again")
            << QStringList{"", "Tower", "Tower site master"} << QList<int>{Msg::No} << "Tower"
            << QStringList{"Cancel Preset Saving "} << QStringList{} << QStringList{};
        // Yes to the cancel question ends the save with no file and no message about a file.
        QTest::newRow("empty caption answered Yes ends the save")
            << QStringList{""} << QList<int>{Msg::Yes} << "" << QStringList{"Cancel Preset Saving "} << QStringList{} << QStringList{};
        // The .tmp file and the hidden leftover are removed before saving. Preset4.tmp.txt and the
        // hidden notes file only look alike and must remain.
        QTest::newRow("leftovers of killed saves go, a user's files of like names stay")
            << QStringList{"Tower", "Tower site master"} << QList<int>{} << "Tower" << QStringList{}
            << QStringList{"Preset4.tmp", ".wavecrest-save-k7q2zz", "Preset4.tmp.txt", ".wavecrest-save-notes"}
            << QStringList{"Preset4.tmp.txt", ".wavecrest-save-notes"};
        // The word "log" marks that the communications log is opened at Preset2.txt's path. The
        // save then fails with the message shown, the log file stays, and no preset is made.
        QTest::newRow("the open communications log in the slot's place is kept and logs on")
            << QStringList{"Tower", "Tower site master"} << QList<int>{} << ""
            << QStringList{"The file could not be saved:\r\n%1\r\n\r\nIt is the communications log, open and being "
                           "written. Close the log first, or save under another name."}
            << QStringList{"log"} << QStringList{"Preset2.txt"};
    }

    // Preset1.txt already exists, so each save in these rows goes to slot 2, the first free slot.
    void savePreset()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QList<int>, answers);
        QFETCH(QString, caption);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, before);
        QFETCH(QStringList, kept);
        RIG(rig, writableRadio());
        writePreset(rig, 1, "First", "One");
        // The "log" marker is handled below, not written as a file.
        for (const QString &name : before)
            if (name != QLatin1String("log"))
                writeLines(rig.env().path("Presets/" + name), {"kept or not"});
        frmCorvista &w = connectQuietly(rig);
        const QString path = rig.env().path("Presets/Preset2.txt");
        // Queues the save-dialog answer so the log opens at the path the preset would use. It then
        // clears the dialogs so later checks see only what the save shows.
        if (before.contains(QStringLiteral("log"))) {
            rig.dialogs().answerSave(path);
            w.mnuOpenLog_Click();
            QCOMPARE(shared().LogFileNum, qint16(1));
            rig.dialogs().clear();
        }
        // Fills %1 with the native form of the preset path, for example backslashes on Windows.
        for (QString &text : messages)
            text = text.arg(QDir::toNativeSeparators(path));
        // Answers must be queued before the click, because the dialogs take them in order as they
        // appear.
        for (const QString &text : inputs)
            rig.dialogs().answerInput(text);
        for (int a : answers)
            rig.dialogs().answerMsgBox(a);
        // click() goes through the enabled button, while other tests call the slot directly.
        w.cmdSaveToPreset->click();
        COMPARE_TEXTS(rig.dialogs().messageTexts(), messages);
        QCOMPARE(rig.dialogs().shown.first().text, CaptionPrompt);
        QCOMPARE(rig.dialogs().shown.first().title, QStringLiteral("KARVEL Wavecrest SS Configuration"));
        // Hidden is included so that the hidden leftover and the notes file are counted.
        QStringList files = QDir(presetFolder(rig)).entryList(QDir::Files | QDir::Hidden);
        // Expected files are the kept list plus Preset1.txt, plus Preset2.txt when a caption was
        // saved. Both lists are sorted before they are compared.
        kept << "Preset1.txt" << (caption.isEmpty() ? QStringList{} : QStringList{"Preset2.txt"});
        files.sort();
        kept.sort();
        COMPARE_TEXTS(files, kept);
        // When nothing is saved, the log state is unchanged, slot 2 stays free and nothing is sent
        // to the radio.
        if (caption.isEmpty()) {
            QCOMPARE(shared().LogFileNum, qint16(before.contains(QStringLiteral("log")) ? 1 : 0));
            COMPARE_TEXTS(stateOf(w.cmdPre[1]), freeButton());
            QVERIFY(rig.radio().lines().isEmpty());
            return;
        }
        // After the three header lines comes the created-by line. The rest of the file comes from
        // the radio's report, which includes UNIT 12345 and DLINK OFF.
        const QStringList lines = crLfFileLines(path);
        COMPARE_TEXTS(lines.mid(0, 3), (QStringList{"#PresetFile2", "#Name:Tower site master", "#PresetCaption:" + caption}));
        QVERIFY(lines[3].startsWith(QLatin1String("#Created by Karvel Wavecrest Configuration Software Version ")));
        QVERIFY(lines.contains(QStringLiteral("UNIT 12345")));
        QVERIFY(lines.contains(QStringLiteral("DLINK OFF")));
        COMPARE_TEXTS(stateOf(w.cmdPre[1]), (ButtonState{caption, "Tower site master", "", "9"}));
        QVERIFY(w.cmdPre[1]->isEnabled());
        // Slots 3 to 6 are still free, so save stays enabled. The quick frame is enabled again and
        // a refresh is requested.
        QVERIFY(w.cmdSaveToPreset->isEnabled());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(shared().RefreshRequested);
        QVERIFY(!shared().IgnoreCommEvents);
    }

    // Only a caption is queued. The description box gets no queued answer, and the save must end
    // with "Preset Save Cancelled", no file, and nothing sent.
    void emptyDescriptionCancelsTheSave()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Tower");
        w.cmdSaveToPreset_Click();
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{"Preset Save Cancelled"});
        QVERIFY(!QFile::exists(rig.env().path("Presets/Preset1.txt")));
        // settle lets the simulated radio run in program time before the check that it received
        // nothing.
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(shared().RefreshRequested);
    }

    // Slots 1, 2, 3, 5 and 6 are filled, so the save goes to the gap at slot 4 (index 3), not
    // after the last slot. That leaves all six full.
    void lastFreeSlotDisablesSaveAndAFullSetDoesNothing()
    {
        RIG(rig, writableRadio());
        for (int slot : {1, 2, 3, 5, 6})
            writePreset(rig, slot, QStringLiteral("Site %1").arg(slot), QStringLiteral("S%1").arg(slot));
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Four");
        rig.dialogs().answerInput("Site four");
        w.cmdSaveToPreset_Click();
        COMPARE_TEXTS(stateOf(w.cmdPre[3]), (ButtonState{"Four", "Site four", "", "9"}));
        QVERIFY(!w.cmdSaveToPreset->isEnabled());
        // Clearing the dialogs and the radio log lets the second call be judged on its own
        // effects.
        rig.dialogs().clear();
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        // Calling the slot directly bypasses the disabled button. With no free slot it shows
        // nothing and sends nothing.
        w.cmdSaveToPreset_Click();
        QVERIFY(rig.dialogs().shown.isEmpty());
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
    }

    // A report cut short is not a configuration: no preset is made of it and the slot stays free.
    void radioThatStopsAnsweringLeavesNoPreset()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // The simulated radio stops answering at this point of its report, so the save gets an
        // incomplete report.
        rig.radio().config().hangsAt = QStringLiteral("pwr");
        rig.dialogs().answerInput("Tower");
        rig.dialogs().answerInput("Tower site master");
        w.cmdSaveToPreset_Click();
        // QDir::Files without Hidden. No visible file at all may remain, not even a temporary one.
        COMPARE_TEXTS(QDir(presetFolder(rig)).entryList(QDir::Files), QStringList{});
        COMPARE_TEXTS(stateOf(w.cmdPre[0]), freeButton());
        // A radio fault, and nothing else: no file failed.
        const QStringList messages = rig.dialogs().messageTexts();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith(QLatin1String("Radio Communication Error.")));
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(!shared().IgnoreCommEvents);
    }

    // A full disk: the report behind the preset cannot be written, so no preset is made, the
    // presets there are stay as they were, and the user reads why.
    void fullDiskMakesNoPreset()
    {
        // Slot 2 is filled, so the new save targets slot 1. Its content is captured to prove it
        // stays byte for byte the same.
        RIG(rig, writableRadio());
        writePreset(rig, 2, "Tower site master", "Tower");
        const QStringList tower = crLfFileLines(rig.env().path("Presets/Preset2.txt"));
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Pump");
        rig.dialogs().answerInput("Pump station");
        {
            // The limit holds only inside this block and is gone before the files are checked.
            // Where it cannot be set, the test skips.
            FullDisk disk(100);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            w.cmdSaveToPreset_Click();
        }
        // Only the earlier preset remains, and index 0 is still free.
        COMPARE_TEXTS(QDir(presetFolder(rig)).entryList(QDir::Files), QStringList{"Preset2.txt"});
        COMPARE_TEXTS(crLfFileLines(rig.env().path("Presets/Preset2.txt")), tower);
        COMPARE_TEXTS(stateOf(w.cmdPre[0]), freeButton());
        // One message for the one failure, naming the file that could not be written.
        const auto messages = rig.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("File I/O Error"));
        QVERIFY2(messages[0].text.contains(QStringLiteral("File too large")), qPrintable(messages[0].text));
        // The failure names Preset1.tmp, the file the report is written to before the preset file.
        QVERIFY2(messages[0].text.contains(QDir::toNativeSeparators(rig.env().path("Presets/Preset1.tmp"))),
                 qPrintable(messages[0].text));
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(!shared().IgnoreCommEvents);
    }

    // The report fits but the preset file, a few lines longer, does not.
    void fullDiskForThePresetFileItself()
    {
        // A first, unlimited save measures the size of a real preset file. That file is then
        // deleted through the menu so that slot 1 is free again.
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Pump");
        rig.dialogs().answerInput("Pump station");
        w.cmdSaveToPreset_Click();
        const QString path = rig.env().path("Presets/Preset1.txt");
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size > 0);
        // Index 0 makes slot 1 the target of the menu action, as a right-click on that button
        // would.
        shared().PresetMenuIndex = 0;
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.mnuPresetDelete->trigger();
        QVERIFY(!QFile::exists(path));
        rig.dialogs().clear();

        rig.dialogs().answerInput("Pump");
        rig.dialogs().answerInput("Pump station");
        {
            // Four bytes short of the finished preset file. Per the comment above, this still fits
            // the report, so only the final file fails.
            FullDisk disk(size - 4);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            w.cmdSaveToPreset_Click();
        }
        COMPARE_TEXTS(QDir(presetFolder(rig)).entryList(QDir::Files), QStringList{});
        COMPARE_TEXTS(stateOf(w.cmdPre[0]), freeButton());
        const auto messages = rig.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        // The message names Preset1.txt itself and ends with the system's error text.
        QCOMPARE(messages[0].text, QStringLiteral("The file could not be saved:\r\n") + QDir::toNativeSeparators(path)
                                       + QStringLiteral("\r\n\r\nFile too large"));
        QCOMPARE(messages[0].title, QStringLiteral("File I/O Error"));
    }

    // A folder where the preset file should go cannot be written: the user is told which and why
    // before the radio is asked for a report that would have nowhere to go.
    void folderInPlaceOfThePresetFileSaysSo()
    {
        // A folder at the preset file's path makes the final write impossible.
        RIG(rig, writableRadio());
        const QString path = rig.env().path("Presets/Preset1.txt");
        QVERIFY(QDir().mkpath(path));
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Pump");
        rig.dialogs().answerInput("Pump station");
        w.cmdSaveToPreset_Click();
        QVERIFY(rig.settle());
        // The radio received no lines, so the check runs before any report is requested.
        COMPARE_TEXTS(rig.radio().lines(), QStringList{});
        const auto messages = rig.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("File I/O Error"));
        QVERIFY2(messages[0].text.startsWith(QStringLiteral("The file could not be saved:\r\n")
                                             + QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n")),
                 qPrintable(messages[0].text));
        // The folder is left in place.
        QVERIFY(QFileInfo(path).isDir());
        COMPARE_TEXTS(stateOf(w.cmdPre[0]), freeButton());
        QVERIFY(w.frQuick->isEnabled());
    }

    void fullDiskKeepsARenamedPresetAsItWas_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("rename") << "rename";
        QTest::newRow("describe") << "describe";
    }

    // Both actions rewrite the file under a small limit. "Hill" is taken as the new caption or the
    // new description.
    void fullDiskKeepsARenamedPresetAsItWas()
    {
        QFETCH(QString, action);
        RIG(rig, writableRadio());
        writePreset(rig, 2, "Tower site master", "Tower");
        const QString path = rig.env().path("Presets/Preset2.txt");
        const QStringList before = crLfFileLines(path);
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerInput("Hill");
        // Index 1 makes slot 2 the menu's target, as a right-click on cmdPre[1] sets it.
        shared().PresetMenuIndex = 1;
        {
            FullDisk disk(10);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            if (action == QLatin1String("rename"))
                w.mnuPresetRename->trigger();
            else
                w.mnuPresetEditDesc->trigger();
        }
        // The file, the folder contents and the button are all unchanged, and no temporary file is
        // left.
        COMPARE_TEXTS(crLfFileLines(path), before);
        COMPARE_TEXTS(QDir(presetFolder(rig)).entryList(QDir::Files), QStringList{"Preset2.txt"});
        COMPARE_TEXTS(stateOf(w.cmdPre[1]), (ButtonState{"Tower", "Tower site master", "", "9"}));
        const auto messages = rig.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("File I/O Error"));
        QVERIFY(messages[0].text.contains(QStringLiteral("File too large")));
    }

    // When sent is not empty, it holds NewRadio.txt's lines with its # line left out, followed by
    // the preset's two settings lines.
    void leftClickProgramsFromThePreset_data()
    {
        QTest::addColumn<int>("key");   // 0: the mouse's left button
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("Yes sends NewRadio.txt, then the preset")
            << 0 << int(Msg::Yes) << QStringList{"CTS 7", "ADDR 1001", "XADDR 3"};
        QTest::newRow("No sends nothing") << 0 << int(Msg::No) << QStringList{};
        QTest::newRow("Enter on the focused button asks the same")
            << int(Qt::Key_Return) << int(Msg::Yes) << QStringList{"CTS 7", "ADDR 1001", "XADDR 3"};
        QTest::newRow("Space on the focused button asks the same")
            << int(Qt::Key_Space) << int(Msg::Yes) << QStringList{"CTS 7", "ADDR 1001", "XADDR 3"};
    }

    void leftClickProgramsFromThePreset()
    {
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(QStringList, sent);
        RIG(rig, writableRadio());
        writePreset(rig, 3, "Pump station", "Pump");
        // NewRadio.txt sits in the environment root, not in Presets.
        writeLines(rig.env().path("NewRadio.txt"), {"#baseline", "CTS 7"});
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerMsgBox(answer);
        // A nonzero key is pressed on the button itself, which then asks the same question as a
        // click.
        if (key)
            QTest::keyClick(w.cmdPre[2], Qt::Key(key));
        else
            QTest::mouseClick(w.cmdPre[2], Qt::LeftButton);
        const auto shown = rig.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        // The question names the description, not the caption, followed by four spaces and a
        // question mark.
        QCOMPARE(shown[0].text, QStringLiteral("Program connected radio using preset: Pump station    ?"));
        QCOMPARE(shown[0].title, QStringLiteral("Program from Preset"));
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), sent);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        if (!sent.isEmpty()) {
            // The terminal shows five CR LF pairs and then the programming notice.
            QCOMPARE(w.txtTerm->text(), QStringLiteral("\r\n").repeated(5) + QStringLiteral("PROGRAMMING...."));
            // ADDR 1001 from the preset reached the simulated radio's configuration.
            QCOMPARE(rig.radio().config().addr, QStringLiteral("1001"));
            QVERIFY(shared().RefreshRequested);
        }
    }

    void rightClickOpensThePresetMenu_data()
    {
        QTest::addColumn<int>("key");   // 0: the mouse's right button
        QTest::newRow("a right click") << 0;
        QTest::newRow("the menu key on the focused button") << int(Qt::Key_Menu);
        QTest::newRow("Shift+F10 on the focused button") << int(Qt::Key_F10);
    }

    // Each way of opening the menu must set the target index and show mnuPreset.
    void rightClickOpensThePresetMenu()
    {
        QFETCH(int, key);
        RIG(rig, writableRadio());
        writePreset(rig, 2, "Tower site master", "Tower");
        frmCorvista &w = connectQuietly(rig);
        // Queues No for the delete confirmation that the hook below causes.
        rig.dialogs().answerMsgBox(Msg::No);
        // When mnuPreset appears, the hook triggers Delete. The confirmation that follows proves
        // the menu opened for the right button.
        const auto watch = whenShown<QMenu>([&](QMenu &menu) {
            if (&menu == w.mnuPreset)
                w.mnuPresetDelete->trigger();
        });
        if (key == Qt::Key_F10) {
            QTest::keyClick(w.cmdPre[1], Qt::Key_F10, Qt::ShiftModifier);
        } else if (key) {
            // The platform's word for the menu key.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), w.cmdPre[1]->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w.cmdPre[1], &menu);
        } else {
            QTest::mouseClick(w.cmdPre[1], Qt::RightButton);
        }
        // Opening the menu on cmdPre[1] records index 1 as the target.
        QCOMPARE(shared().PresetMenuIndex, 1);
        // The confirmation quotes both the caption and the description of the targeted preset.
        COMPARE_TEXTS(rig.dialogs().messageTexts(),
                 QStringList{"Delete Preset ?\r\n\r\nPreset Caption: Tower\r\n\r\nDescription: Tower site master"});
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
    }

    // A row with an empty header expects the file to be gone. Otherwise it gives the first three
    // lines expected in the file.
    void menuActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<ButtonState>("button");
        QTest::addColumn<QStringList>("header");   // empty: the file is gone
        const QStringList kept{"#PresetFile2", "#Name:Tower site master", "#PresetCaption:Tower"};
        QTest::newRow("delete answered Yes frees the button and removes the file")
            << "delete" << QStringList{} << QList<int>{Msg::Yes} << freeButton() << QStringList{};
        QTest::newRow("delete answered No keeps it") << "delete" << QStringList{} << QList<int>{Msg::No}
                                                     << ButtonState{"Tower", "Tower site master", "", "9"} << kept;
        QTest::newRow("rename rewrites the caption line")
            << "rename" << QStringList{"Hill"} << QList<int>{} << ButtonState{"Hill", "Tower site master", "", "9"}
            << QStringList{"#PresetFile2", "#Name:Tower site master", "#PresetCaption:Hill"};
        QTest::newRow("rename to nothing answered No asks again")
            << "rename" << QStringList{"", "Hill"} << QList<int>{Msg::No}
            << ButtonState{"Hill", "Tower site master", "", "9"}
            << QStringList{"#PresetFile2", "#Name:Tower site master", "#PresetCaption:Hill"};
        QTest::newRow("rename to nothing answered Yes changes nothing")
            << "rename" << QStringList{""} << QList<int>{Msg::Yes} << ButtonState{"Tower", "Tower site master", "", "9"}
            << kept;
        // "Hill top mast" has 13 characters. OK accepts the cut to "Hill top mas".
        QTest::newRow("rename to 13 characters is cut to 12")
            << "rename" << QStringList{"Hill top mast"} << QList<int>{Msg::OK}
            << ButtonState{"Hill top mas", "Tower site master", "", "9"}
            << QStringList{"#PresetFile2", "#Name:Tower site master", "#PresetCaption:Hill top mas"};
        QTest::newRow("describe rewrites the name line")
            << "describe" << QStringList{"Hill relay"} << QList<int>{} << ButtonState{"Tower", "Hill relay", "", "9"}
            << QStringList{"#PresetFile2", "#Name:Hill relay", "#PresetCaption:Tower"};
        // An empty description is taken as a cancel, with no question and no change.
        QTest::newRow("describe cancelled changes nothing")
            << "describe" << QStringList{""} << QList<int>{} << ButtonState{"Tower", "Tower site master", "", "9"}
            << kept;
    }

    // The action is triggered with no menu shown, using the index set just before.
    void menuActions()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, inputs);
        QFETCH(QList<int>, answers);
        QFETCH(ButtonState, button);
        QFETCH(QStringList, header);
        RIG(rig, writableRadio());
        writePreset(rig, 2, "Tower site master", "Tower");
        frmCorvista &w = connectQuietly(rig);
        for (const QString &text : inputs)
            rig.dialogs().answerInput(text);
        for (int a : answers)
            rig.dialogs().answerMsgBox(a);
        shared().PresetMenuIndex = 1;
        if (action == QLatin1String("delete"))
            w.mnuPresetDelete->trigger();
        else if (action == QLatin1String("rename"))
            w.mnuPresetRename->trigger();
        else
            w.mnuPresetEditDesc->trigger();
        COMPARE_TEXTS(stateOf(w.cmdPre[1]), button);
        const QStringList lines = crLfFileLines(rig.env().path("Presets/Preset2.txt"));
        COMPARE_TEXTS(lines.mid(0, 3), header);
        // Edits touch only the header, so the lines from the firmware line on match preset()'s
        // body.
        if (!header.isEmpty())
            COMPARE_TEXTS(lines.mid(3), preset(2, "", "").mid(3));
        // No temporary file is left behind by the rewrite.
        QVERIFY(!QFile::exists(rig.env().path("Presets/Preset2.tmp")));
        if (action == QLatin1String("delete")) {
            QVERIFY(w.cmdSaveToPreset->isEnabled());
            // After Delete, the button stays enabled only when No kept the preset.
            QCOMPARE(w.cmdPre[1]->isEnabled(), answers.first() == Msg::No);
        } else if (action == QLatin1String("describe")) {
            // The input box opens with the current value as its default text.
            QCOMPARE(rig.dialogs().shown.first().title, QStringLiteral("Edit Preset Description"));
            QCOMPARE(rig.dialogs().shown.first().defaultText, QStringLiteral("Tower site master"));
        } else {
            QCOMPARE(rig.dialogs().shown.first().title, QStringLiteral("Rename Preset Button"));
            QCOMPARE(rig.dialogs().shown.first().defaultText, QStringLiteral("Tower"));
        }
    }

    // The viewer must be modal, carry the caption as its title, and show the whole file with CR LF
    // after each line.
    void viewShowsThePresetFile()
    {
        RIG(rig, writableRadio());
        writePreset(rig, 2, "Tower site master", "Tower");
        frmCorvista &w = connectQuietly(rig);
        QString title, text;
        bool modal = false;
        // The hook closes the viewer so that trigger() returns.
        auto watch = whenShown<frmViewer>([&](frmViewer &v) {
            title = v.windowTitle();
            text = v.text();
            modal = v.isModal();
            v.cmdClose->click();
        });
        shared().PresetMenuIndex = 1;
        w.mnuPresetView->trigger();
        QCOMPARE(title, QStringLiteral("Tower"));
        QCOMPARE(text, preset(2, "Tower site master", "Tower").join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QVERIFY(modal);

        // A missing file shows no window.
        QVERIFY(QFile::remove(rig.env().path("Presets/Preset2.txt")));
        bool shown = false;
        auto watchAgain = whenShown<frmViewer>([&](frmViewer &v) {
            shown = true;
            v.reject();
        });
        w.mnuPresetView_Click();
        QVERIFY(!shown);
    }

    // A long file opens whole; benchmarks/bench_viewer gives how long it takes.
    void viewOpensTwentyThousandLines()
    {
        RIG(rig, writableRadio());
        QStringList lines = preset(2, "Long", "Long");
        while (lines.size() < 20000)
            lines << QStringLiteral("OWM line %1 of a long preset").arg(lines.size() + 1);
        writeLines(rig.env().path("Presets/Preset2.txt"), lines);
        frmCorvista &w = rig.openWindow();
        bool opened = false;
        int shownLines = 0;
        auto watch = whenShown<frmViewer>([&](frmViewer &v) {
            opened = true;
            // One block per line, so this count must match the 20000 lines written.
            shownLines = v.txtViewer->document()->blockCount();
            v.cmdClose->click();
        });
        shared().PresetMenuIndex = 1;
        w.mnuPresetView->trigger();
        QVERIFY(opened);
        QCOMPARE(shownLines, 20000);
    }
};

// Creates the application and runs each private slot, with each _data slot feeding its rows first.
QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
