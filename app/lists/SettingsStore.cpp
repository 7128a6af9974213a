// SettingsStore: the settings and playlist files read at start-up and written at exit.
#include "lists/SettingsStore.h"

#include "core/AppPaths.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "lists/ListIniFile.h"
#include "lists/ListModel.h"

// Trimvale.ini is read first because the model takes its line format, play mode, add-at-end and
// mark options from the settings before List.ini fills the playlists. The return value reports
// only whether Trimvale.ini was found; the result of reading List.ini is not checked.
bool SettingsStore::loadSettings(const AppPaths &paths, Settings &settings, ListModel &model,
                                 const FileObject &files)
{
    const bool found = SettingsFile::load(paths.iniPath(), settings, files);
    model.setLineFormatValue(settings.lineFmt);
    model.playMode = settings.playSetting;
    model.addAtEnd = settings.toListEnd;
    model.attachMarks = settings.autoAddMark;
    ListIniFile::read(paths.listIniPath(), model);
    return found;
}

bool SettingsStore::saveSettings(const AppPaths &paths, Settings &settings,
                                 const ListModel &model, Prompter &prompter)
{
    // The model's current list options are copied back into settings so that Trimvale.ini stores
    // what the window last showed.
    settings.lineFmt = model.lineFormat();
    settings.playSetting = model.playMode;
    settings.toListEnd = model.addAtEnd;
    settings.autoAddMark = model.attachMarks;
    QString failed;
    // List.ini is written only after Trimvale.ini succeeds. failed holds the path of the first
    // file that could not be written, so an empty string means both were saved.
    if (!SettingsFile::save(paths.iniPath(), settings))
        failed = paths.iniPath();
    else if (!ListIniFile::write(paths.listIniPath(), model))
        failed = paths.listIniPath();
    if (failed.isEmpty())
        return true;
    prompter.message(QStringLiteral("無法儲存設定到 Trimvale 的組態檔案\r\n\r\n") + failed,
                     QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
    return false;
}
