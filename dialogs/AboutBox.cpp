// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutBox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "dialogs/AboutText.h"
#include "display/Colour.h"
#include "display/Fonts.h"

// The pictures live in a resource file of the static GUI library; naming its initialiser here
// keeps the linker from dropping it.
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace qm52::dialogs {

namespace {

constexpr int ClientWidth = 315;
constexpr int ClientHeight = 272;
constexpr int SmallTextHeight = 13;
constexpr int ProductFontHeight = 19;
constexpr int LetteringFontHeight = 35;
constexpr int VersionFontHeight = 15;

const QColor Navy(0, 0, 128);
const QColor Purple(128, 0, 128);
const QColor LinkBlue(0, 0, 255);
constexpr measure::Colour LetteringBlue = 15507200;  // 0x00EC9F00, a light blue

// A font of the form's family ("MS Sans Serif") unless another is named.
QFont MakeFont(const char* family, int pixelHeight, QFont::Weight weight = QFont::Normal,
               bool italic = false) {
    QFont font = display::DefaultFont();
    if (family != nullptr) font.setFamily(family);
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// Grows a label to its text where a substituted font runs wider than the one the layout was
// made for, as a self-sizing label would; it never shrinks below its place.
void FitToText(QLabel* label) { label->resize(label->size().expandedTo(label->sizeHint())); }

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& place, const QFont& font,
                  const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setGeometry(place);
    FitToText(label);
    return label;
}

QLabel* MakePicture(QWidget* parent, const char* resource, const QRect& place) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(QPixmap(resource));
    picture->setGeometry(place);
    return picture;
}

}  // namespace

void AboutBox::OpenWithDesktop(const QUrl& url) { QDesktopServices::openUrl(url); }

AboutBox::AboutBox(QWidget* owner, UrlOpener opener) : QDialog(owner), m_opener(std::move(opener)) {
    InitAboutResources();
    setWindowTitle("About QM");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(display::DefaultFont());

    const QFont smallFont = MakeFont(nullptr, SmallTextHeight);
    const QFont smallBold = MakeFont(nullptr, SmallTextHeight, QFont::Bold);
    const QFont lettering = MakeFont("Arial Black", LetteringFontHeight, QFont::Black);

    Img1 = MakePicture(this, ":/about/about_banner.png", QRect(8, 8, 297, 57));
    Label1 = MakeLabel(this, ProductName, QRect(75, 184, 165, 22),
                       MakeFont("Arial", ProductFontHeight), Navy);
    Img2 = MakePicture(this, ":/about/about_flag.png", QRect(226, 80, 70, 48));
    Img2->setToolTip("Сделано для России");
    // The shadow lies 2 pixels right of and below the coloured lettering painted over it.
    Label3 = MakeLabel(this, ShortName, QRect(124, 136, 52, 50), lettering, Qt::black);
    Label10 = MakeLabel(this, ShortName, QRect(122, 134, 52, 50), lettering,
                        display::ToQColor(LetteringBlue));
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 72, 297, 65);
    Label9 = MakeLabel(this, CopyrightLine, QRect(28, 112, 160, 16), smallFont, Qt::black);
    Label5 = MakeLabel(this, CreditLine, QRect(23, 80, 176, 16), smallBold, Navy);
    Label5->setToolTip(QString("e-mail: ") + ContactAddress);
    MyEMail = MakeLabel(this, ContactAddress, QRect(46, 96, 122, 16), smallBold, LinkBlue);
    MyEMail->setCursor(Qt::PointingHandCursor);
    MyEMail->installEventFilter(this);
    Version = MakeLabel(this, QString(), QRect(112, 212, 89, 17),
                        MakeFont("Arial", VersionFontHeight, QFont::Bold, true), Purple);

    // One button for Enter and Esc alike: it is the default, and QDialog maps Esc to reject().
    OkButton = new QPushButton("OK", this);
    OkButton->setGeometry(115, 232, 75, 25);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &AboutBox::OkClick);

    FormCreate();
}

void AboutBox::FormCreate() {
    Version->setText(VersionText);
    FitToText(Version);
}

void AboutBox::MyEMailClick() { m_opener(QUrl("mailto:" + MyEMail->text())); }

void AboutBox::OkClick() { reject(); }

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MyEMail && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        MyEMail->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        MyEMailClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qm52::dialogs
