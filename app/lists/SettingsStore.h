// SettingsStore: loadSettings and saveSettings, which keep Trimvale.ini and List.ini together.
#pragma once

class AppPaths;
class FileObject;
class ListModel;
class Prompter;
struct Settings;

class SettingsStore
{
public:
    // Reads Trimvale.ini into settings, hands the list options to the model, then reads
    // List.ini into the playlists. Missing files are not errors; false when Trimvale.ini was
    // not there (the first start).
    static bool loadSettings(const AppPaths &paths, Settings &settings, ListModel &model,
                             const FileObject &files);
    // Takes the list options from the model into settings, writes Trimvale.ini, then List.ini.
    // A failure shows "無法儲存設定到 Trimvale 的組態檔案" with the file's path and gives false.
    static bool saveSettings(const AppPaths &paths, Settings &settings, const ListModel &model,
                             Prompter &prompter);
};
