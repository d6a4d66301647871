#include "lxsavepanel.h"

#include "base/folderdialog.h"
#include "base/maploader.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <utility>

namespace {

// Name parts of the date rules 0 to 3.
const char* const kDateRules[] = {"yyMMddHHmmss", "yyyyMMddHHmmss", "yy-MM-dd-HH-mm-ss", "yyyy-MM-dd-HH-mm-ss"};
const int kCounterRule = 4;

QString datePart(int rule, const QDateTime& when)
{
    if (rule < 0 || rule >= kCounterRule)
        return QString();
    return when.toString(QLatin1String(kDateRules[rule]));
}

QString text(const char* id)
{
    return g_ml->value(id);
}

}  // namespace

LxSavePanel::LxSavePanel(bool showKind, QWidget* parent)
    : QWidget(parent)
    , m_showKind(showKind)
{
    m_param.imageRules = kCounterRule;
    m_param.videoRules = kCounterRule;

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
    m_rulesCombo->addItems({QStringLiteral("yymmddHHMMSS"), QStringLiteral("yyyymmddHHMMSS"),
                            QStringLiteral("yy-mm-dd-HH-MM-SS"), QStringLiteral("yyyy-mm-dd-HH-MM-SS"),
                            text("ids_nameformatnnnn")});
    m_rulesCombo->setCurrentIndex(kCounterRule);
    m_prefixEdit = new QLineEdit(fileBox);
    m_typeCombo = new QComboBox(fileBox);
    fillTypeList(false);
    fileGrid->addWidget(new QLabel(text("IDD_AUTO.for"), fileBox), 0, 0);
    fileGrid->addWidget(m_rulesCombo, 0, 1, 1, 7);
    fileGrid->addWidget(new QLabel(text("IDD_AUTO.pre"), fileBox), 1, 0);
    fileGrid->addWidget(m_prefixEdit, 1, 1, 1, 7);
    fileGrid->addWidget(new QLabel(text("ids_ftype"), fileBox), 2, 0);
    fileGrid->addWidget(m_typeCombo, 2, 1, 1, 7);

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
    if (m_showKind) {
        connect(m_imageBtn, &QRadioButton::clicked, this, &LxSavePanel::onImageClicked);
        connect(m_videoBtn, &QRadioButton::clicked, this, &LxSavePanel::onVideoClicked);
    }
}

void LxSavePanel::setParams(SSParam param)
{
    m_param = std::move(param);
    setImageMode(!videoShown());
}

QString LxSavePanel::getFileName(bool video)
{
    updateExampleLabel();

    // One moment for the sub-folder and the name, so that both agree at midnight.
    const QDateTime now = currentDateTime();
    const KindRules r = rulesOf(video);
    const QString folder = getPath(video, now);
    // Without a base folder the names would land in the file-system root.
    if (r.path.isEmpty() || !QDir().mkpath(folder))
        return QString();

    QString name = datePart(r.rules, now);
    if (r.rules == kCounterRule) {
        ++m_counter;
        name = QStringLiteral("%1").arg(m_counter, 4, 10, QLatin1Char('0'));
    }
    return fixDuplicate(video, folder + QLatin1Char('/') + r.prefix + name);
}

QString LxSavePanel::getPath(bool video, const QDateTime& when) const
{
    const KindRules r = rulesOf(video);
    return r.path + getSubPathString(r.subPath, when);
}

QString LxSavePanel::getSubPathString(int subPath, const QDateTime& when)
{
    switch (subPath) {
    case 1:
        return QLatin1Char('/') + when.toString(QStringLiteral("yyMMdd"));
    case 2:
        return when.toString(QStringLiteral("/yy/MM/dd"));
    default:
        return QString();
    }
}

QString LxSavePanel::getRuleString(int rule, const QDateTime& when)
{
    const QString part = datePart(rule, when);
    return part.isEmpty() ? QStringLiteral("0001") : part;
}

QString LxSavePanel::getTypeString(int type, bool video)
{
    if (video)
        return type == 0 ? QStringLiteral(".mp4") : QStringLiteral(".ser");
    switch (type) {
    case 1: return QStringLiteral(".png");
    case 2: return QStringLiteral(".tif");
    case 3: return QStringLiteral(".fits");
    default: return QStringLiteral(".jpg");
    }
}

QString LxSavePanel::appendSuffix(bool video, const QString& text) const
{
    return text + getTypeString(rulesOf(video).type, video);
}

QString LxSavePanel::fixDuplicate(bool video, const QString& base) const
{
    QString candidate = appendSuffix(video, base);
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = appendSuffix(video, base + QStringLiteral("(%1)").arg(n));
    return candidate;
}

void LxSavePanel::setImageMode(bool image)
{
    const KindRules r = rulesOf(!image);
    m_pathEdit->setText(r.path);
    m_prefixEdit->setText(r.prefix);
    m_subPathCombo->setCurrentIndex(r.subPath);
    m_rulesCombo->setCurrentIndex(r.rules);

    disconnect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LxSavePanel::onCurTypeChanged);
    fillTypeList(!image);
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxSavePanel::onCurTypeChanged);
    m_typeCombo->setCurrentIndex(r.type);
    m_typeCombo->setEnabled(m_typeCombo->count() > 1);
    updateExampleLabel();
}

void LxSavePanel::updateExampleLabel()
{
    const bool video = videoShown();
    const KindRules r = rulesOf(video);
    const QDateTime now = currentDateTime();
    m_exampleLabel->setText(getPath(video, now) + QLatin1Char('/') + r.prefix + getRuleString(r.rules, now)
                            + getTypeString(r.type, video));
}

void LxSavePanel::onBrowsePath()
{
    QString start = m_pathEdit->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(videoShown() ? QStandardPaths::MoviesLocation
                                                              : QStandardPaths::PicturesLocation);
    const QString chosen = chooseFolder(this, start);
    if (chosen.isEmpty()) {
        updateExampleLabel();
        return;
    }
    m_pathEdit->setText(chosen);
    editShownRules([&chosen](KindRules& r) { r.path = chosen; });
}

void LxSavePanel::onCurPrefixChanged(const QString& prefix)
{
    editShownRules([&prefix](KindRules& r) { r.prefix = prefix; });
}

// A list left without an entry (a stored rule beyond the list) keeps the rule
// as it was rather than storing -1.
void LxSavePanel::onCurSubPathChanged(int index)
{
    if (index >= 0)
        editShownRules([index](KindRules& r) { r.subPath = index; });
}

void LxSavePanel::onCurRulesChanged(int index)
{
    if (index >= 0)
        editShownRules([index](KindRules& r) { r.rules = index; });
}

void LxSavePanel::onCurTypeChanged(int index)
{
    if (index >= 0)
        editShownRules([index](KindRules& r) { r.type = index; });
}

void LxSavePanel::onImageClicked(bool checked)
{
    m_videoBtn->setChecked(!checked);
    setImageMode(checked);
}

void LxSavePanel::onVideoClicked(bool checked)
{
    m_imageBtn->setChecked(!checked);
    setImageMode(!checked);
}

LxSavePanel::KindRules LxSavePanel::rulesOf(bool video) const
{
    const SSParam& p = m_param;
    if (video)
        return {p.videoPath, p.videoSubPath, p.videoPrefix, p.videoRules, p.videoType};
    return {p.imagePath, p.imageSubPath, p.imagePrefix, p.imageRules, p.imageType};
}

void LxSavePanel::editShownRules(const std::function<void(KindRules&)>& change)
{
    KindRules r = rulesOf(videoShown());
    change(r);
    SSParam& p = m_param;
    if (videoShown()) {
        p.videoPath = r.path;
        p.videoSubPath = r.subPath;
        p.videoPrefix = r.prefix;
        p.videoRules = r.rules;
        p.videoType = r.type;
    } else {
        p.imagePath = r.path;
        p.imageSubPath = r.subPath;
        p.imagePrefix = r.prefix;
        p.imageRules = r.rules;
        p.imageType = r.type;
    }
    updateExampleLabel();
}

bool LxSavePanel::videoShown() const
{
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
