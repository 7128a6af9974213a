// The tag pages: layout, the binding of fields to the tag values, defaults and the file box.
#include "pages/TagPages.h"

#include "core/Prompter.h"
#include "process/GenreTable.h"
#include "process/TagCodePage.h"
#include "process/TagsIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The index only builds the object names: Mp3 gives 0, RealMedia gives 1, and any other family
// gives 2.
int pageIndex(TagFamily family)
{
    return family == TagFamily::Mp3 ? 0 : family == TagFamily::RealMedia ? 1 : 2;
}

// WindowsMedia and any other value fall through to the final return.
QString autoCaption(TagFamily family)
{
    switch (family) {
    case TagFamily::Mp3: return QStringLiteral("自動指定正在播放的 MP2、MP3 檔案");
    case TagFamily::RealMedia: return QStringLiteral("自動指定正在播放的 RealMedia 檔案");
    case TagFamily::WindowsMedia: break;
    }
    return QStringLiteral("自動指定正在播放的 WMV、WMA、ASF 檔案");
}

QString defaultText(const QString &value)
{
    return QStringLiteral("預設：") + value;
}

} // namespace

// Builds only the file row, the size line and an empty field grid. Each subclass constructor adds
// its rows and then calls finish(), because finish() calls showChoice(), which needs the
// subclass's widgets.
TagPage::TagPage(TagFamily family, TagSets &tags, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_tags(tags), m_prompter(prompter), m_model(family)
{
    const int i = pageIndex(family);
    setObjectName(QStringLiteral("TagPage%1").arg(i));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtFnTags(%1)").arg(i));
    auto *pick = new QPushButton(QStringLiteral("指定檔案"), this);
    pick->setObjectName(QStringLiteral("mbFnTags(%1)").arg(i));
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(pick);
    layout->addLayout(fileRow);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("lblFnTags(%1)").arg(i));
    layout->addWidget(m_size);
    m_grid = new QGridLayout;
    // The field column gets 3 parts of the spare width and the default column 2.
    m_grid->setColumnStretch(1, 3);
    m_grid->setColumnStretch(2, 2);
    layout->addLayout(m_grid);
    // Each edit of the path updates the model, and refresh() then rewrites the size line.
    connect(m_path, &QLineEdit::textChanged, this, [this] {
        m_model.setPath(m_path->text());
        refresh();
    });
    connect(pick, &QPushButton::clicked, this, [this] { pickFile(); });
}

TagPage::~TagPage() = default;

void TagPage::finish()
{
    const int i = pageIndex(family());
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    auto *buttons = new QHBoxLayout;
    // The order of this list fixes the indexes of made[] used by the connections below.
    const QList<std::pair<QString, QString>> captions = {
        {QStringLiteral("cmdReadTags(%1)").arg(i), QStringLiteral("讀取標籤")},
        {QStringLiteral("cmdClearTags(%1)").arg(i), QStringLiteral("清除標籤")},
        {QStringLiteral("cmdSetDefTags(%1)").arg(i), QStringLiteral("設定為預設標籤")},
        {QStringLiteral("cmdGetDefTags(%1)").arg(i), QStringLiteral("回復到預設標籤")},
    };
    QList<QPushButton *> made;
    for (const auto &[name, caption] : captions) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        made << b;
    }
    layout->addLayout(buttons);
    connect(made[0], &QPushButton::clicked, this, [this] { emit readRequested(); });
    connect(made[1], &QPushButton::clicked, this, [this] { clearTags(); });
    connect(made[2], &QPushButton::clicked, this, [this] { storeDefaults(); });
    connect(made[3], &QPushButton::clicked, this, [this] { restoreDefaults(); });
    m_auto = new QCheckBox(autoCaption(family()), this);
    m_auto->setObjectName(QStringLiteral("chkTagsAuto(%1)").arg(i));
    m_keepDate = new QCheckBox(QStringLiteral("在「執行標籤修改」時，不更動到檔案的修改日期"), this);
    m_keepDate->setObjectName(QStringLiteral("chkTagsRetainDate(%1)").arg(i));
    layout->addWidget(m_auto);
    layout->addWidget(m_keepDate);
    layout->addStretch(1);
    // Fills every field and choice from the tag set before the page is first shown.
    showValues();
    refresh();
}

// value and defaultValue point into the shared TagSets, which must outlive the page. A maxLength
// of 0 leaves the line edit's own limit in place.
QLineEdit *TagPage::addField(const QString &caption, QString *value, const QString *defaultValue, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("txtTag_%1").arg(caption));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    QLabel *def = addRow(caption, edit);
    m_fields.push_back({caption, edit, def, value, defaultValue});
    // User edits write straight into the tag set. While showValues() fills the fields, m_showing
    // stops those changes from being written back.
    connect(edit, &QLineEdit::textChanged, this, [this, value](const QString &text) {
        if (!m_showing)
            *value = text;
    });
    return edit;
}

// Each row has three columns: caption, widget and a default label. The label is recorded by
// caption, so defaultOf() also finds the choice rows.
QLabel *TagPage::addRow(const QString &caption, QWidget *widget)
{
    auto *label = new QLabel(caption, this);
    auto *def = new QLabel(this);
    def->setObjectName(QStringLiteral("lblTagDefault_%1").arg(caption));
    def->setEnabled(false);   // shown dimmed: a reminder, not a value
    def->setMinimumWidth(120);
    m_grid->addWidget(label, m_rows, 0, Qt::AlignTop);
    m_grid->addWidget(widget, m_rows, 1);
    m_grid->addWidget(def, m_rows, 2, Qt::AlignTop);
    ++m_rows;
    m_defaultLabels.append({caption, def});
    return def;
}

// A linear search that returns the first field with that caption, or null.
QLineEdit *TagPage::field(const QString &caption) const
{
    for (const Field &f : m_fields) {
        if (f.caption == caption)
            return f.edit;
    }
    return nullptr;
}

// Covers every row made by addRow(), choice rows included. It returns the first match, or null.
QLabel *TagPage::defaultOf(const QString &caption) const
{
    for (const auto &[name, label] : m_defaultLabels) {
        if (name == caption)
            return label;
    }
    return nullptr;
}

bool TagPage::keepDate() const
{
    return m_keepDate->isChecked();
}

bool TagPage::autoTake() const
{
    return m_auto->isChecked();
}

void TagPage::setOptions(bool autoTake, bool keepDate)
{
    m_auto->setChecked(autoTake);
    m_keepDate->setChecked(keepDate);
}

void TagPage::playerOpened(const QString &path)
{
    // The same path is skipped, so setText() is not repeated for a file already in the box.
    if (autoTake() && !path.isEmpty() && TagPageModel::isOfFamily(family(), path) && path != m_path->text())
        m_path->setText(path);
}

void TagPage::showValues()
{
    // Raised around the whole fill so that no field's textChanged and no choice's change handler
    // writes back into the tag set.
    m_showing = true;
    for (const Field &f : m_fields) {
        // setText() runs only when the text differs, so a field that already shows its value keeps
        // its cursor and emits nothing.
        if (f.edit->text() != *f.value)
            f.edit->setText(*f.value);
        f.defaultLabel->setText(defaultText(*f.defaultValue));
    }
    // showChoice() saves and restores m_showing itself, so it leaves it true here and can also be
    // called on its own.
    showChoice();
    m_showing = false;
}

void TagPage::pickFile()
{
    Prompter::FileRequest request;
    request.filter = TagPageModel::fileFilter(family());
    request.filterIndex = 1;
    const QStringList files = m_prompter.openFiles(request);
    if (!files.isEmpty())
        m_path->setText(files.first());
}

void TagPage::clearTags()
{
    // Only the current values are emptied; the stored defaults stay. showValues() then brings the
    // widgets in line with the emptied values.
    for (const Field &f : m_fields)
        f.value->clear();
    clearChoice();
    showValues();
}

bool TagPage::storeDefaults()
{
    // Writes the tag set for this family to m_iniPath. On failure the message names the path, the
    // fields stay as they are, and false is returned.
    if (!TagsIniFile::write(m_iniPath, m_tags, family())) {
        m_prompter.message(QStringLiteral("無法儲存預設標籤：") + QStringLiteral("\r\n\r\n") + m_iniPath,
                           QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    // Re-shows the values and defaults now held in m_tags before the success message.
    showValues();
    m_prompter.message(QStringLiteral("已經成功將目前的標籤設定") + QStringLiteral("\r\n") + QStringLiteral("為指定檔案類型的預設標籤"),
                       QString(), Prompter::Buttons::Ok, Prompter::Icon::Information);
    return true;
}

void TagPage::restoreDefaults()
{
    // The result of read() is not checked. Whatever defaults m_tags then holds become the values
    // through takeStoredDefaults().
    TagsIniFile::read(m_iniPath, m_tags);
    takeStoredDefaults();
}

void TagPage::takeStoredDefaults()
{
    // The family's stored defaults are copied over its current values, and the fields are then
    // refilled.
    m_tags.restoreDefaults(family());
    showValues();
}

void TagPage::refresh()
{
    m_size->setText(m_model.sizeLabel());
    emit changed();
}

// ---- MP2、MP3 ----

Mp3TagsPage::Mp3TagsPage(TagSets &tags, Prompter &prompter, QWidget *parent)
    : TagPage(TagFamily::Mp3, tags, prompter, parent)
{
    addField(QStringLiteral("音樂標題"), &tags.mp3.title, &tags.mp3Default.title);
    addField(QStringLiteral("演唱歌手"), &tags.mp3.artist, &tags.mp3Default.artist);
    addField(QStringLiteral("音樂專輯"), &tags.mp3.album, &tags.mp3Default.album);
    // The year is limited to 4 characters and the track number, below, to 7.
    addField(QStringLiteral("音樂年度"), &tags.mp3.year, &tags.mp3Default.year, 4);
    addField(QStringLiteral("音樂註解"), &tags.mp3.comment, &tags.mp3Default.comment);
    addField(QStringLiteral("音軌編號"), &tags.mp3.track, &tags.mp3Default.track, 7);
    auto *genreBox = new QWidget(this);
    auto *genreLayout = new QHBoxLayout(genreBox);
    genreLayout->setContentsMargins(0, 0, 0, 0);
    m_genre = new QListWidget(genreBox);
    m_genre->setObjectName(QStringLiteral("lstGenre"));
    m_genre->addItems(GenreTable::names());
    m_genre->setMinimumHeight(90);
    auto *clear = new QPushButton(QStringLiteral("清除曲風"), genreBox);
    clear->setObjectName(QStringLiteral("cmdClearGenre"));
    genreLayout->addWidget(m_genre, 1);
    genreLayout->addWidget(clear, 0, Qt::AlignTop);
    m_genreDefault = addRow(QStringLiteral("音樂曲風"), genreBox);
    // A row outside the genre table, including -1 when the current row is cleared, is stored as
    // -1, meaning no genre.
    connect(m_genre, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            m_tags.mp3.genre = row >= 0 && row < GenreTable::Count ? row : -1;
    });
    connect(clear, &QPushButton::clicked, this, [this] { clearGenre(); });
    m_codePage = new QComboBox(this);
    m_codePage->setObjectName(QStringLiteral("cboTagCodePage"));
    // The combo is filled in the order of tagtext::codePages(), so a combo index maps straight
    // back to a code page.
    for (TagCodePage page : tagtext::codePages())
        m_codePage->addItem(tagtext::caption(page));
    // A setting, not a tag value: it has no stored default.
    addRow(QStringLiteral("標籤文字編碼"), m_codePage)->hide();
    connect(m_codePage, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 (no current item) and any out-of-range index are ignored, so the last code page
        // stays.
        if (!m_showing && index >= 0 && index < tagtext::codePages().size())
            m_tags.codePage = tagtext::codePages().at(index);
    });
    // finish() runs last, after the genre and code page widgets exist, because it calls
    // showChoice().
    finish();
}

void Mp3TagsPage::clearGenre()
{
    m_tags.mp3.genre = -1;
    showChoice();
}

void Mp3TagsPage::showChoice()
{
    // Saves the caller's flag so that showValues() keeps it raised, while a standalone call from
    // clearGenre() drops it again at the end.
    const bool showing = m_showing;
    m_showing = true;
    const int genre = m_tags.mp3.genre;
    // A genre outside the table shows no current row and no selection. A valid one is scrolled
    // into view.
    if (genre >= 0 && genre < GenreTable::Count) {
        m_genre->setCurrentRow(genre);
        m_genre->scrollToItem(m_genre->item(genre));
    } else {
        m_genre->setCurrentRow(-1);
        m_genre->clearSelection();
    }
    const int def = m_tags.mp3Default.genre;
    // An invalid default genre shows "預設：" with nothing after it.
    m_genreDefault->setText(defaultText(def >= 0 && def < GenreTable::Count ? GenreTable::names().at(def) : QString()));
    // A code page not in codePages() gives index -1, which leaves the combo with no current item.
    m_codePage->setCurrentIndex(int(tagtext::codePages().indexOf(m_tags.codePage)));
    m_showing = showing;
}

// ---- RealMedia ----

RmTagsPage::RmTagsPage(TagSets &tags, Prompter &prompter, QWidget *parent)
    : TagPage(TagFamily::RealMedia, tags, prompter, parent)
{
    addField(QStringLiteral("媒體標題"), &tags.rm.title, &tags.rmDefault.title);
    addField(QStringLiteral("媒體作者"), &tags.rm.author, &tags.rmDefault.author);
    addField(QStringLiteral("媒體版權"), &tags.rm.copyright, &tags.rmDefault.copyright);
    addField(QStringLiteral("媒體描述"), &tags.rm.description, &tags.rmDefault.description);
    addField(QStringLiteral("媒體註解"), &tags.rm.comment, &tags.rmDefault.comment);
    m_rating = new QComboBox(this);
    m_rating->setObjectName(QStringLiteral("cboRmRating"));
    m_rating->addItems(TagSets::rmRatings());
    m_ratingDefault = addRow(QStringLiteral("媒體分級"), m_rating);
    // The combo index is stored as the rating; -1 arrives when the combo has no current item.
    connect(m_rating, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing)
            m_tags.rm.rating = index;
    });
    finish();
}

void RmTagsPage::showChoice()
{
    const bool showing = m_showing;
    m_showing = true;
    const int count = int(TagSets::rmRatings().size());
    const int rating = m_tags.rm.rating;
    // A rating outside the list shows no current item, and an invalid default shows an empty
    // default text.
    m_rating->setCurrentIndex(rating >= 0 && rating < count ? rating : -1);
    const int def = m_tags.rmDefault.rating;
    m_ratingDefault->setText(defaultText(def >= 0 && def < count ? TagSets::rmRatings().at(def) : QString()));
    m_showing = showing;
}

void RmTagsPage::clearChoice()
{
    // Only the value is reset. clearTags() calls showValues() right after, which updates the
    // combo.
    m_tags.rm.rating = -1;
}

// ---- Windows Media ----

WmvTagsPage::WmvTagsPage(TagSets &tags, Prompter &prompter, QWidget *parent)
    : TagPage(TagFamily::WindowsMedia, tags, prompter, parent)
{
    addField(QStringLiteral("媒體標題"), &tags.wmv.title, &tags.wmvDefault.title);
    addField(QStringLiteral("媒體作者"), &tags.wmv.author, &tags.wmvDefault.author);
    addField(QStringLiteral("媒體版權"), &tags.wmv.copyright, &tags.wmvDefault.copyright);
    addField(QStringLiteral("媒體描述"), &tags.wmv.description, &tags.wmvDefault.description);
    // The Windows Media rating is a plain text field, so this page has no choice to show or clear.
    addField(QStringLiteral("媒體分級"), &tags.wmv.rating, &tags.wmvDefault.rating);
    finish();
}
