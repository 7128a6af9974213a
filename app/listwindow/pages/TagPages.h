// The three tag pages of the playlist window ("MP2、MP3 標籤", "RealMedia 標籤",
// "WMV、WMA、ASF 標籤"): the file box with "指定檔案" and its size line, the family's fields each
// with its stored default beside it, "讀取標籤", "清除標籤", "設定為預設標籤", "回復到預設標籤",
// and the auto and keep-date boxes. The fields edit the tag values the jobs write (TagSets), so
// the tags answer of every trim, split and join uses what the page shows. Reading tags and the
// run ("執行標籤修改") run tools and belong to the window, which the page asks through signals.
#pragma once

#include "process/TagPageModel.h"
#include "process/TagSets.h"

#include <QWidget>

#include <vector>

class Prompter;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TagPage : public QWidget
{
    Q_OBJECT
public:
    ~TagPage() override;

    TagFamily family() const { return m_model.family(); }
    const TagPageModel &model() const { return m_model; }
    bool canRun() const { return m_model.fileExists(); }
    bool keepDate() const;
    bool autoTake() const;
    void setOptions(bool autoTake, bool keepDate);
    // The player opened a file: the page takes it when the auto box is set and the file is of
    // the page's types.
    void playerOpened(const QString &path);
    // Where the defaults are stored (Tags.ini).
    void setTagsIniPath(const QString &path) { m_iniPath = path; }

    // The family's values and stored defaults as they are now, shown in the fields (after a
    // read, a restore, or a change made elsewhere).
    void showValues();
    // "指定檔案".
    void pickFile();
    // "清除標籤": every field and the choice emptied.
    void clearTags();
    // "設定為預設標籤": Tags.ini written anew with this page's values as its family's defaults.
    // False (with the reason shown) when it cannot be written.
    bool storeDefaults();
    // "回復到預設標籤": Tags.ini's defaults into the fields. A missing Tags.ini only means that
    // nothing was stored yet: the defaults stay empty.
    void restoreDefaults();
    // The stored defaults as they are now into the fields (the window's load, after it read
    // Tags.ini once for the three pages).
    void takeStoredDefaults();

    QLineEdit *txtFnTags() const { return m_path; }
    QLabel *sizeLine() const { return m_size; }
    // The text box of a field by its caption ("音樂標題", "媒體作者" …); null when unknown.
    QLineEdit *field(const QString &caption) const;
    // The default shown beside a field.
    QLabel *defaultOf(const QString &caption) const;

signals:
    void changed();
    // "讀取標籤" was pressed for the file in the box.
    void readRequested();

protected:
    TagPage(TagFamily family, TagSets &tags, Prompter &prompter, QWidget *parent);
    // Builds the page; subclasses add their fields in their constructors first.
    void finish();
    // A text field at the next row of the field grid, bound to a value of the tag set and its
    // stored default.
    QLineEdit *addField(const QString &caption, QString *value, const QString *defaultValue, int maxLength = 0);
    // A row for a widget of the subclass's own (a list of choices), with its default label.
    QLabel *addRow(const QString &caption, QWidget *widget);
    // The subclass shows its choice (genre, rating) and its default.
    virtual void showChoice() = 0;
    virtual void clearChoice() = 0;

    TagSets &m_tags;
    bool m_showing = false;   // the fields are being filled from the values, not edited

private:
    void refresh();

    struct Field
    {
        QString caption;
        QLineEdit *edit;
        QLabel *defaultLabel;
        QString *value;
        const QString *defaultValue;
    };

    Prompter &m_prompter;
    TagPageModel m_model;
    QString m_iniPath;
    QGridLayout *m_grid = nullptr;
    int m_rows = 0;
    std::vector<Field> m_fields;
    QList<std::pair<QString, QLabel *>> m_defaultLabels;
    QLineEdit *m_path = nullptr;
    QLabel *m_size = nullptr;
    QCheckBox *m_auto = nullptr;
    QCheckBox *m_keepDate = nullptr;
};

// "MP2、MP3 標籤": the MP3 values, the genre as a list of the genre table with "清除曲風", and
// "標籤文字編碼", the code page of ID3v1 texts (TagSets::codePage) for reading and writing.
class Mp3TagsPage : public TagPage
{
    Q_OBJECT
public:
    Mp3TagsPage(TagSets &tags, Prompter &prompter, QWidget *parent = nullptr);
    QListWidget *genreList() const { return m_genre; }
    // The code page choice, in the order of tagtext::codePages().
    QComboBox *codePageList() const { return m_codePage; }
    // "清除曲風".
    void clearGenre();

protected:
    void showChoice() override;
    void clearChoice() override { clearGenre(); }

private:
    QListWidget *m_genre = nullptr;
    QLabel *m_genreDefault = nullptr;
    QComboBox *m_codePage = nullptr;
};

// "RealMedia 標籤": the five texts and the content rating as a list of the rating texts.
class RmTagsPage : public TagPage
{
    Q_OBJECT
public:
    RmTagsPage(TagSets &tags, Prompter &prompter, QWidget *parent = nullptr);
    QComboBox *ratingList() const { return m_rating; }

protected:
    void showChoice() override;
    void clearChoice() override;

private:
    QComboBox *m_rating = nullptr;
    QLabel *m_ratingDefault = nullptr;
};

// "WMV、WMA、ASF 標籤": five texts, the rating free text among them.
class WmvTagsPage : public TagPage
{
    Q_OBJECT
public:
    WmvTagsPage(TagSets &tags, Prompter &prompter, QWidget *parent = nullptr);

protected:
    void showChoice() override {}
    void clearChoice() override {}
};
