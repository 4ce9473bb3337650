// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FeedsDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "display/Fonts.h"
#include "feeds/PasswordFile.h"
#include "feeds/qt/FeedService.h"
#include "widgets/KeyFilter.h"
#include "widgets/OkCancelRow.h"

namespace qm52::dialogs {

namespace {

// Carries the feed settings to the widgets and back. The constructor turns m_settings into a
// FeedForm and fills the edits from it; OkClick collects them again with Form and has SettingsOf
// turn them into settings or an error, which EditOf maps to the edit at fault. With MQTT on and a
// password file named, that file is read as a trial. After these checks m_settings is replaced and
// then the service is told to apply it, in that order, because the service runs on those settings.
constexpr int PortMaxLength = 5;
constexpr int DialogWidth = 360;

void ShowError(QWidget* owner, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                    owner);
    box.exec();
}

// Five characters are enough for the highest port, 65535. The filter sees one character at a time
// and cannot judge the whole number, so that is left to OK.
QLineEdit* PortEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(PortMaxLength);
    new widgets::KeyFilter(edit, [](char32_t c) { return feeds::PortCharPasses(c) ? c : U'\0'; });
    return edit;
}

// How a user makes a file that only its owner may read, in the words of the system.
#ifdef _WIN32
const QString PasswordNoteText = QStringLiteral(
    "The password is read from its own file, which must belong to you and be readable by you "
    "alone: in its Properties, Security, Advanced, disable inheritance and leave only yourself "
    "(SYSTEM and Administrators may stay), or run icacls FILE /inheritance:r /grant:r "
    "\"%USERNAME%:F\". It is never stored in QM.ini.");
#else
const QString PasswordNoteText = QStringLiteral(
    "The password is read from its own file, which must belong to you and be readable by you "
    "alone (chmod 600). It is never stored in QM.ini.");
#endif

// Cuts blanks at both ends, so a pasted " host " is taken as "host" and a field of blanks counts
// as empty.
std::string Text(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

}  // namespace

// Keeps references to settings and service, so both must outlive the dialog.
FeedsDialog::FeedsDialog(QWidget* owner, feeds::FeedSettings& settings, feeds::FeedService& service)
    : QDialog(owner), m_settings(settings), m_service(service), m_errorBox(ShowError) {
    setWindowTitle(QStringLiteral("Feeds"));
    setFont(display::DefaultFont());
    setFixedWidth(DialogWidth);

    // The problems are read once, as the dialog opens; the note does not follow later changes.
    ProblemNote = new QLabel(m_service.Problems().join(QLatin1Char('\n')), this);
    ProblemNote->setWordWrap(true);
    ProblemNote->setStyleSheet(QStringLiteral("color: #b00000"));
    // A hidden label takes no room in the layout, so without problems the groups move up.
    ProblemNote->setVisible(!m_service.Problems().isEmpty());

    GroupPrometheus = new QGroupBox(QStringLiteral("Prometheus endpoint"), this);
    MetricsEnabled = new QCheckBox(QStringLiteral("Serve /metrics"), GroupPrometheus);
    MetricsAddress = new QLineEdit(GroupPrometheus);
    MetricsPort = PortEdit(GroupPrometheus);
    auto* prometheusForm = new QFormLayout(GroupPrometheus);
    prometheusForm->addRow(MetricsEnabled);
    prometheusForm->addRow(QStringLiteral("&Address:"), MetricsAddress);
    prometheusForm->addRow(QStringLiteral("P&ort:"), MetricsPort);

    GroupMqtt = new QGroupBox(QStringLiteral("MQTT"), this);
    MqttEnabled = new QCheckBox(QStringLiteral("&Publish"), GroupMqtt);
    MqttHost = new QLineEdit(GroupMqtt);
    MqttPort = PortEdit(GroupMqtt);
    MqttUser = new QLineEdit(GroupMqtt);
    PasswordFile = new QLineEdit(GroupMqtt);
    SelectPasswordFileButton = new QPushButton(QStringLiteral("..."), GroupMqtt);
    Prefix = new QLineEdit(GroupMqtt);
    PasswordNote = new QLabel(PasswordNoteText, GroupMqtt);
    PasswordNote->setWordWrap(true);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(PasswordFile);
    passwordRow->addWidget(SelectPasswordFileButton);
    auto* mqttForm = new QFormLayout(GroupMqtt);
    mqttForm->addRow(MqttEnabled);
    mqttForm->addRow(QStringLiteral("&Broker:"), MqttHost);
    // The two port labels mark different letters, "o" above and "r" here, so that each Alt
    // shortcut leads to one edit.
    mqttForm->addRow(QStringLiteral("Po&rt:"), MqttPort);
    mqttForm->addRow(QStringLiteral("&User:"), MqttUser);
    // A row of two widgets gets no buddy from the form: the label is given its edit.
    auto* passwordLabel = new QLabel(QStringLiteral("Pass&word file:"), GroupMqtt);
    passwordLabel->setBuddy(PasswordFile);
    mqttForm->addRow(passwordLabel, passwordRow);
    mqttForm->addRow(QStringLiteral("Topic pre&fix:"), Prefix);
    mqttForm->addRow(PasswordNote);

    // Supplies OkButton and CancelButton, which the connects at the end need.
    QHBoxLayout* buttons = widgets::OkCancelRow(this, OkButton, CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProblemNote);
    layout->addWidget(GroupPrometheus);
    layout->addWidget(GroupMqtt);
    layout->addLayout(buttons);

    // FormOf is the counterpart of SettingsOf in OkClick: here the ports become text, there the
    // text is checked and turned back.
    const feeds::FeedForm form = feeds::FormOf(m_settings);
    MetricsEnabled->setChecked(form.MetricsEnabled);
    MetricsAddress->setText(QString::fromStdString(form.MetricsAddress));
    MetricsPort->setText(QString::fromStdString(form.MetricsPort));
    MqttEnabled->setChecked(form.MqttEnabled);
    MqttHost->setText(QString::fromStdString(form.MqttHost));
    MqttPort->setText(QString::fromStdString(form.MqttPort));
    MqttUser->setText(QString::fromStdString(form.MqttUser));
    PasswordFile->setText(QString::fromStdString(form.PasswordFile));
    Prefix->setText(QString::fromStdString(form.Prefix));

    connect(SelectPasswordFileButton, &QPushButton::clicked, this,
            &FeedsDialog::SelectPasswordFileClick);
    connect(OkButton, &QPushButton::clicked, this, &FeedsDialog::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

feeds::FeedForm FeedsDialog::Form() const {
    // The values are matched to FeedForm by position, so they must keep the order of its members.
    // Swapping two of the texts would still compile.
    return {MetricsEnabled->isChecked(),
            Text(MetricsAddress),
            Text(MetricsPort),
            MqttEnabled->isChecked(),
            Text(MqttHost),
            Text(MqttPort),
            Text(MqttUser),
            Text(PasswordFile),
            Text(Prefix)};
}

QLineEdit* FeedsDialog::EditOf(feeds::FeedField field) const {
    // There is no default, so a compiler can warn about a FeedField that has no case.
    switch (field) {
        case feeds::FeedField::MetricsAddress:
            return MetricsAddress;
        case feeds::FeedField::MetricsPort:
            return MetricsPort;
        case feeds::FeedField::MqttHost:
            return MqttHost;
        case feeds::FeedField::MqttPort:
            return MqttPort;
        case feeds::FeedField::MqttUser:
            return MqttUser;
        case feeds::FeedField::PasswordFile:
            return PasswordFile;
        case feeds::FeedField::Prefix:
            return Prefix;
    }
    // OkClick uses the result directly, so a new FeedField needs its case above before SettingsOf
    // reports it.
    return nullptr;
}

void FeedsDialog::SelectPasswordFileClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Password file"), PasswordFile->text());
    // An empty path means that the user cancelled; the path already in the edit then stays.
    if (!path.isEmpty()) PasswordFile->setText(path);
}

void FeedsDialog::OkClick() {
    const auto result = feeds::SettingsOf(Form());
    // The result holds either an error or settings; get_if gives null when it is not the error.
    if (const auto* error = std::get_if<feeds::FeedFormError>(&result)) {
        QLineEdit* edit = EditOf(error->Field);
        // The box is closed before the edit gets the focus, and its text is then selected so that
        // typing replaces it.
        m_errorBox(this, QString::fromStdString(error->Message));
        edit->setFocus();
        edit->selectAll();
        return;
    }
    const auto& settings = std::get<feeds::FeedSettings>(result);
    // A password file that would be refused is refused here, where it can still be fixed.
    if (settings.Mqtt.Enabled && !settings.Mqtt.PasswordFile.empty()) {
        // The file is read just to learn whether it can be used: the result is dropped after this
        // block and the settings keep the path alone. With MQTT off this step is skipped, so a
        // path to a file that does not exist yet is not refused here.
        const feeds::PasswordRead read = feeds::ReadPasswordFile(settings.Mqtt.PasswordFile);
        if (!read.Ok) {
            m_errorBox(this, QString::fromStdString(read.Error));
            PasswordFile->setFocus();
            PasswordFile->selectAll();
            return;
        }
    }
    // The first change to the caller's settings; each refusal above returns before it, so a failed
    // check leaves them whole.
    m_settings = settings;
    const QStringList problems = m_service.Apply();
    // A problem at this stage is reported but does not keep the dialog open, since the new
    // settings are already stored.
    if (!problems.isEmpty()) m_errorBox(this, problems.join(QLatin1Char('\n')));
    accept();
}

}  // namespace qm52::dialogs
