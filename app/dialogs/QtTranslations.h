// QtTranslations: loads Qt's own Traditional Chinese translations, so the standard buttons of
// message boxes and dialogs read 確定, 取消, 是 and 否.
#pragma once

class QCoreApplication;

class QtTranslations
{
public:
    // Installs qtbase_zh_TW (and qt_zh_TW when present) from Qt's translation folder on the
    // application; the translators live as long as the application. False when none loaded.
    static bool load(QCoreApplication &app);
};
