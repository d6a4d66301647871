/*
 * Shows and edits a SaveRules that holds one Kind (folder, prefix, sub-folder scheme, name rule,
 * type) for images and one for videos. Changes go in two directions. setImageMode copies a kind
 * into every field, and each field's slot writes back through editShownRules, which reads the
 * shown kind whole, changes one member, stores it and refreshes the example. Without the kind
 * buttons videoShown is always false, so only the image rules are ever read or written.
 */
#include "lxsavepanel.h"

#include "base/folderdialog.h"
#include "base/maploader.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString text(const char* id)
{
    return g_ml->value(id);
}

}  // namespace

LxSavePanel::LxSavePanel(bool showKind, QWidget* parent)
    : QWidget(parent)
    , m_showKind(showKind)
{
    auto* main = new QVBoxLayout(this);
    if (m_showKind) {
        m_imageBtn = new QRadioButton(text("ids_quicksave"), this);
        m_imageBtn->setChecked(true);
        m_videoBtn = new QRadioButton(text("ids_record"), this);
        auto* kinds = new QVBoxLayout;
        kinds->addWidget(m_imageBtn);
        kinds->addWidget(m_videoBtn);
        main->addSpacing(1);
        main->addLayout(kinds);
    }

    auto* dirBox = new QGroupBox(text("IDD_AUTO.dir"), this);
    auto* dirGrid = new QGridLayout(dirBox);
    dirGrid->setContentsMargins(10, 10, 10, 10);
    m_pathEdit = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), dirBox);
    m_pathEdit->setEnabled(false);  // changes only through the browse button
    m_browseBtn = new QPushButton(QStringLiteral("..."), dirBox);
    m_browseBtn->setFocusPolicy(Qt::NoFocus);
    m_subPathCombo = new QComboBox(dirBox);
    m_subPathCombo->addItem(text("ids_none"));
    m_subPathCombo->addItem(text("ids_date") + QStringLiteral("(YYMMDD)"));
    // Entries 0, 1 and 2 here are the values stored as a kind's subPath.
    m_subPathCombo->addItem(text("ids_year") + QStringLiteral("(YYYY)\\") + text("ids_month") + QStringLiteral("(MM)\\")
                            + text("ids_day") + QStringLiteral("(DD)"));
    dirGrid->addWidget(new QLabel(text("IDD_AUTO.base"), dirBox), 0, 0);
    dirGrid->addWidget(m_pathEdit, 0, 1, 1, 6);
    dirGrid->addWidget(m_browseBtn, 0, 7);
    dirGrid->addWidget(new QLabel(text("IDD_AUTO.sub"), dirBox), 1, 0);
    dirGrid->addWidget(m_subPathCombo, 1, 1, 1, 7);

    auto* fileBox = new QGroupBox(text("ids_file"), this);
    auto* fileGrid = new QGridLayout(fileBox);
    fileGrid->setContentsMargins(10, 10, 10, 10);
    m_rulesCombo = new QComboBox(fileBox);
    // The position in this list, 0 to 4, is the value stored as a kind's rules.
    m_rulesCombo->addItems({QStringLiteral("yymmddHHMMSS"), QStringLiteral("yyyymmddHHMMSS"),
                            QStringLiteral("yy-mm-dd-HH-MM-SS"), QStringLiteral("yyyy-mm-dd-HH-MM-SS"),
                            text("ids_nameformatnnnn")});
    // Set before the slots are connected, so nothing is written back into the rules here.
    m_rulesCombo->setCurrentIndex(m_rules.kind(false).rules);
    m_prefixEdit = new QLineEdit(fileBox);
    m_typeCombo = new QComboBox(fileBox);
    fillTypeList(false);
    fileGrid->addWidget(new QLabel(text("IDD_AUTO.for"), fileBox), 0, 0);
    fileGrid->addWidget(m_rulesCombo, 0, 1, 1, 7);
    fileGrid->addWidget(new QLabel(text("IDD_AUTO.pre"), fileBox), 1, 0);
    fileGrid->addWidget(m_prefixEdit, 1, 1, 1, 7);
    fileGrid->addWidget(new QLabel(text("ids_ftype"), fileBox), 2, 0);
    fileGrid->addWidget(m_typeCombo, 2, 1, 1, 7);

    // Placeholder text until updateExampleLabel first runs.
    m_exampleLabel = new QLabel(QStringLiteral("0001.png"), this);
    m_exampleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    main->addSpacing(1);
    main->addWidget(dirBox);
    main->addSpacing(2);
    main->addWidget(fileBox);
    main->addSpacing(2);
    main->addWidget(m_exampleLabel);
    main->addStretch();

    // Object names let tests reach the widgets.
    const std::pair<QWidget*, const char*> names[] = {
        {m_imageBtn, "imageBtn"},
        {m_videoBtn, "videoBtn"},
        {m_pathEdit, "pathEdit"},
        {m_browseBtn, "browseBtn"},
        {m_subPathCombo, "subPathCombo"},
        {m_rulesCombo, "rulesCombo"},
        {m_prefixEdit, "prefixEdit"},
        {m_typeCombo, "typeCombo"},
        {m_exampleLabel, "exampleLabel"},
    };
    for (const auto& name : names) {
        // The kind buttons are null without the kind choice and get no name.
        if (name.first)
            name.first->setObjectName(QLatin1String(name.second));
    }

    connect(m_browseBtn, &QPushButton::clicked, this, &LxSavePanel::onBrowsePath);
    connect(m_prefixEdit, &QLineEdit::textChanged, this, &LxSavePanel::onCurPrefixChanged);
    connect(m_subPathCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxSavePanel::onCurSubPathChanged);
    connect(m_rulesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxSavePanel::onCurRulesChanged);
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxSavePanel::onCurTypeChanged);
    // Only here do the kind buttons exist; connecting null senders is skipped.
    if (m_showKind) {
        connect(m_imageBtn, &QRadioButton::clicked, this, &LxSavePanel::onImageClicked);
        connect(m_videoBtn, &QRadioButton::clicked, this, &LxSavePanel::onVideoClicked);
    }
}

void LxSavePanel::setParams(SSParam param)
{
    m_rules.setParams(std::move(param));
    // Shows the kind the buttons select, or the image rules when there are no buttons.
    setImageMode(!videoShown());
}

void LxSavePanel::setRules(const SaveRules& rules)
{
    m_rules = rules;
    setImageMode(!videoShown());
}

void LxSavePanel::setFolderFits(bool fits)
{
    m_folderFits = fits;
    // Re-applies the width rule to the folder already shown.
    showFolder(m_pathEdit->text());
}

void LxSavePanel::setImageMode(bool image)
{
    // kind(true) is the video kind, so image mode reads kind(false).
    const SaveRules::Kind r = m_rules.kind(!image);
    showFolder(r.path);
    // Each setter below fires its slot, which writes the same value back into the kind being
    // shown. Callers first set the buttons so videoShown names that kind.
    m_prefixEdit->setText(r.prefix);
    // An index beyond the list leaves the combo without an entry. The slot then ignores -1 and
    // keeps the stored rule.
    m_subPathCombo->setCurrentIndex(r.subPath);
    m_rulesCombo->setCurrentIndex(r.rules);

    // clear() and the first added item emit index changes. Without the disconnect, refilling would
    // store -1's neighbour 0 as the shown kind's type and lose the stored one.
    disconnect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LxSavePanel::onCurTypeChanged);
    fillTypeList(!image);
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxSavePanel::onCurTypeChanged);
    m_typeCombo->setCurrentIndex(r.type);
    // The video list holds only mp4, so there is nothing to choose and the list is disabled.
    m_typeCombo->setEnabled(m_typeCombo->count() > 1);
    updateExampleLabel();
}

void LxSavePanel::updateExampleLabel()
{
    m_exampleLabel->setText(m_rules.exampleName(videoShown()));
}

void LxSavePanel::onBrowsePath()
{
    QString start = m_pathEdit->text();
    // An empty field starts the chooser in the platform folder for the shown kind.
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(videoShown() ? QStandardPaths::MoviesLocation
                                                              : QStandardPaths::PicturesLocation);
    const QString chosen = chooseFolder(this, start);
    // A cancelled chooser returns empty text. The folder and rules stay as they were.
    if (chosen.isEmpty()) {
        updateExampleLabel();
        return;
    }
    showFolder(chosen);
    editShownRules([&chosen](SaveRules::Kind& r) { r.path = chosen; });
}

void LxSavePanel::onCurPrefixChanged(const QString& prefix)
{
    editShownRules([&prefix](SaveRules::Kind& r) { r.prefix = prefix; });
}

// A list left without an entry (a stored rule beyond the list) keeps the rule
// as it was rather than storing -1.
void LxSavePanel::onCurSubPathChanged(int index)
{
    if (index >= 0)
        editShownRules([index](SaveRules::Kind& r) { r.subPath = index; });
}

void LxSavePanel::onCurRulesChanged(int index)
{
    if (index >= 0)
        editShownRules([index](SaveRules::Kind& r) { r.rules = index; });
}

void LxSavePanel::onCurTypeChanged(int index)
{
    if (index >= 0)
        editShownRules([index](SaveRules::Kind& r) { r.type = index; });
}

void LxSavePanel::onImageClicked(bool checked)
{
    // The other button is updated before setImageMode so that videoShown, and so every write-back,
    // already refers to the kind being loaded.
    m_videoBtn->setChecked(!checked);
    setImageMode(checked);
}

void LxSavePanel::onVideoClicked(bool checked)
{
    m_imageBtn->setChecked(!checked);
    setImageMode(!checked);
}

void LxSavePanel::editShownRules(const std::function<void(SaveRules::Kind&)>& change)
{
    // Read, change and store the whole kind, so the one member changed is the only difference.
    SaveRules::Kind r = m_rules.kind(videoShown());
    change(r);
    m_rules.setKind(videoShown(), r);
    updateExampleLabel();
}

void LxSavePanel::showFolder(const QString& folder)
{
    m_pathEdit->setText(folder);
    if (!m_folderFits)
        return;
    const QScreen* shown = screen();
    // A screen 1920 pixels wide gives at most 1280. With no screen the limit is 1024.
    const int widest = shown ? shown->availableGeometry().width() * 2 / 3 : 1024;
    // The field's own size hint is 17 'x' wide plus its frame and margins;
    // the cursor takes one pixel more.
    const QFontMetrics metrics = m_pathEdit->fontMetrics();
    // With a hint of 150 and an 'x' of 7 pixels, chrome is 150 - 119 = 31.
    const int chrome = m_pathEdit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // With those numbers, a folder 300 pixels wide wants 300 + 31 + 1 = 332 pixels.
    const int wanted = metrics.horizontalAdvance(folder) + chrome + 1;
    m_pathEdit->setMinimumWidth(std::min(wanted, widest));
    m_exampleLabel->setMaximumWidth(widest);
}

bool LxSavePanel::videoShown() const
{
    // False whenever the kind buttons do not exist.
    return m_imageBtn && !m_imageBtn->isChecked();
}

void LxSavePanel::fillTypeList(bool video)
{
    m_typeCombo->clear();
    if (video)
        m_typeCombo->addItem(QStringLiteral("mp4"));
    else
        m_typeCombo->addItems({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tif"),
                               QStringLiteral("fits")});
}
