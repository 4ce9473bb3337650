// The controls of the main window at their places: positions and sizes in pixels relative
// to the parent, texts, hints, edit lengths and the tab order.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

#include "display/Colour.h"
#include "display/Graph.h"
#include "display/PaintBox.h"
#include "display/Thermometer.h"
#include "display/ValuePanel.h"
#include "shell/TMain.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::shell {

namespace {

// Builds the main window's widgets and places them at fixed pixel positions, without layout
// managers. CreateControls makes the client area first, then each group inside its parent, passing
// widgets through Place for name and geometry and, where a text may outgrow its box, through
// FitText. Each widget gets a parent, so Qt deletes it with the window. SetLabelColour gives the
// level labels their first colours here and serves again after the settings dialog closes.
constexpr int ClientWidth = 641;
constexpr int ClientHeight = 427;
constexpr int EditMaxLength = 5;
constexpr int FrameInset = 2;             // the value panel fills FrameTemp inside its frame
constexpr QPoint GraphOrigin{17, 7};      // of the client area
constexpr QPoint PanelLabelOrigin{8, 6};  // "Min." and its kin inside their panels
// The lowest byte is red and the third one blue, the reverse of Qt's own 0xRRGGBB order, so such a
// value has to pass through display::ToQColor before a palette can use it.
constexpr measure::Colour LevelHighDesign = 0x000000FF;  // red until the settings colour it
constexpr measure::Colour LevelLowDesign = 0x00FF0000;   // blue

const QString CurrentHint = QStringLiteral("Текущее значение температуры");

// Hands back the same pointer with its own type, so a widget can be made, placed and stored in its
// member in one expression.
template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Keeps the given place but grows to the right when the text needs more room: the Liberation
// face is a little wider than the font the sizes were made for.
template <class W>
W* FitText(W* widget) {
    // Place has to come first and the text has to be set, as both widths are read here. A label
    // placed 20 wide whose text needs 23 becomes 23; one that needs 18 stays at 20. HiD starts at
    // 12 and its edit at 36, so 24 pixels are free before the two overlap.
    widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
    return widget;
}

QLabel* ColouredLabel(const QString& text, measure::Colour colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    TMain::SetLabelColour(label, colour);
    return label;
}

QLineEdit* Edit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(EditMaxLength);
    return edit;
}

Panel* ValueField(const QString& caption, const QString& text, const QString& hint,
                  QWidget* parent) {
    auto* panel = new Panel(parent);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->setText(text);
    panel->setToolTip(hint);
    auto* label = new QLabel(caption, panel);
    label->move(PanelLabelOrigin);
    // No layout sizes this label. At the default size of a child widget it would reach across the
    // value's part of the 89-pixel panel.
    label->adjustSize();
    return panel;
}

}  // namespace

void TMain::SetLabelColour(QLabel* label, measure::Colour colour) {
    // Works on a copy of the label's palette and replaces the text role alone, so the other
    // colours stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, display::ToQColor(colour));
    label->setPalette(palette);
}

// Has to run before CreateMenu, which connects BTN_Start_Stop and BTN_Exit to their slots.
void TMain::CreateControls() {
    m_clientArea = new display::PaintBox(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setFixedSize(ClientWidth, ClientHeight);
    QPalette background = m_clientArea->palette();
    // A child widget fills its background with the Window role, and does so when
    // autoFillBackground is on, so both this colour and that switch are needed.
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    m_clientArea->setPalette(background);
    m_clientArea->setAutoFillBackground(true);
    setCentralWidget(m_clientArea);
    QWidget* client = m_clientArea;

    Bevel1 = Place(new QFrame(client), "Bevel1", 8, 0, 625, 233);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_graphView = Place(new display::PaintBox(client), "Graph", GraphOrigin.x(), GraphOrigin.y(),
                        display::GraphWidth, display::GraphHeight);
    // Qt no longer clears the area before a repaint, which avoids flicker but obliges the painter
    // to cover every pixel.
    m_graphView->setAttribute(Qt::WA_OpaquePaintEvent);

    FrameTemp = Place(new QFrame(client), "FrameTemp", 112, 240, 281, 145);
    FrameTemp->setFrameStyle(QFrame::Box | QFrame::Raised);
    FrameTemp->setToolTip(CurrentHint);
    m_panelView = Place(new display::PaintBox(FrameTemp), "ValuePanel", FrameInset, FrameInset,
                        display::PanelWidth, display::PanelHeight);
    m_panelView->setAttribute(Qt::WA_OpaquePaintEvent);

    GB1 = Place(new QGroupBox(QStringLiteral("Edit scale front, °C"), client), "GB1", 408, 235, 105,
                91);
    AutoScale =
        FitText(Place(new QCheckBox(QStringLiteral("Autoscale"), GB1), "AutoScale", 8, 16, 73, 17));
    HiD = FitText(
        Place(ColouredLabel(QStringLiteral("high"), LevelHighDesign, GB1), "HiD", 12, 42, 20, 13));
    EditHiT = Place(Edit(QStringLiteral("125"), GB1), "EditHiT", 36, 38, 41, 21);
    // Sits flush against its edit: 36 + 41 = 77, with the same top and height. The other three
    // pairs are built alike, so move or resize both halves together.
    SpinHiT = Place(new UpDown(GB1), "SpinHiT", 77, 38, 16, 21);
    LoD = FitText(
        Place(ColouredLabel(QStringLiteral("low"), LevelLowDesign, GB1), "LoD", 12, 66, 16, 13));
    EditLoT = Place(Edit(QStringLiteral("-55"), GB1), "EditLoT", 36, 62, 41, 21);
    SpinLoT = Place(new UpDown(GB1), "SpinLoT", 77, 62, 16, 21);

    GB2 = Place(new QGroupBox(QStringLiteral("Admission t, °C"), client), "GB2", 408, 328, 105, 89);
    ControlT = FitText(
        Place(new QCheckBox(QStringLiteral("Enable control"), GB2), "ControlT", 8, 14, 89, 17));
    MaxT = FitText(
        Place(ColouredLabel(QStringLiteral("high"), LevelHighDesign, GB2), "MaxT", 8, 40, 20, 13));
    EditHiL = Place(Edit(QStringLiteral("0"), GB2), "EditHiL", 32, 36, 41, 21);
    SpinHiL = Place(new UpDown(GB2), "SpinHiL", 73, 36, 16, 21);
    MinT = FitText(
        Place(ColouredLabel(QStringLiteral("low"), LevelLowDesign, GB2), "MinT", 8, 64, 16, 13));
    EditLoL = Place(Edit(QStringLiteral("0"), GB2), "EditLoL", 32, 60, 41, 21);
    SpinLoL = Place(new UpDown(GB2), "SpinLoL", 73, 60, 16, 21);

    BTN_Start_Stop = Place(new QPushButton(QStringLiteral("&Start"), client), "BTN_Start_Stop", 544,
                           264, 75, 25);
    BTN_Exit =
        Place(new QPushButton(QStringLiteral("&Exit"), client), "BTN_Exit", 544, 360, 75, 25);

    OutMIN = Place(ValueField(QStringLiteral("Min."), QStringLiteral("- - - °C  "),
                              QStringLiteral("Минимальное значение температуры"), client),
                   "OutMIN", 112, 392, 89, 25);
    OutAVG = Place(ValueField(QStringLiteral("Avrg."), QStringLiteral("- - - °C  "),
                              QStringLiteral("Среднее значение температуры"), client),
                   "OutAVG", 208, 392, 89, 25);
    OutMAX = Place(ValueField(QStringLiteral("Max."), QStringLiteral("- - -  °C  "),
                              QStringLiteral("Максимальное значение температуры"), client),
                   "OutMAX", 304, 392, 89, 25);

    Panel3 = Place(new Panel(client), "Panel3", 8, 240, 89, 177);
    Panel3->setToolTip(CurrentHint);
    ThermBG = Place(new QLabel(Panel3), "ThermBG", 18, 10, 53, 156);
    ThermBG->setPixmap(QPixmap(QStringLiteral(":/ThermBG")));
    // Made after ThermBG so that it is stacked over the picture.
    ThermP = Place(new display::PaintBox(Panel3), "ThermP", 8, 10, display::ThermWidth,
                   display::ThermHeight);

    // Form first, then inside each group box: low edit, high edit, check box (the up-downs
    // take no focus).
    setTabOrder(BTN_Start_Stop, BTN_Exit);
    // Each call puts its second widget directly behind its first, so the calls have to follow the
    // chain from front to back. Repeating an earlier link later would pull that widget out of its
    // place.
    setTabOrder(BTN_Exit, EditLoT);
    setTabOrder(EditLoT, EditHiT);
    setTabOrder(EditHiT, AutoScale);
    setTabOrder(AutoScale, EditLoL);
    setTabOrder(EditLoL, EditHiL);
    setTabOrder(EditHiL, ControlT);
    BTN_Start_Stop->setFocus();
}

}  // namespace qm52::shell
