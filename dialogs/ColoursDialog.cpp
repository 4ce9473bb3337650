// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ColoursDialog.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "bus/SensorIdentity.h"
#include "dialogs/ColoursRules.h"
#include "display/Colour.h"
#include "display/Fonts.h"
#include "display/ValuePanel.h"
#include "widgets/KeyFilter.h"
#include "widgets/Panel.h"

namespace qm52::dialogs {

using namespace qm52::measure;

namespace {

// Lays out nine swatches at fixed places and uses the background of each as the working copy of
// one colour. FormCreate loads them from m_colours and the panel, a double-click caught by
// eventFilter lets TDblClick change one, and OkClick writes them back. Until then the sources stay
// untouched, so Cancel only closes the dialog. The sensor group shows what m_sensor holds when
// FormCreate runs.
constexpr int ClientWidth = 418;
constexpr int ClientHeight = 326;
constexpr int SwatchSize = 25;
constexpr int SerialMaxLength = 16;

}  // namespace

// Keeps references to colours, panel and sensor, so all three must outlive the dialog.
ColoursDialog::ColoursDialog(QWidget* owner, measure::DisplayColours& colours,
                             display::ValuePanel& panel, const bus::SensorIdentity& sensor)
    : QDialog(owner), m_colours(colours), m_panel(panel), m_sensor(sensor) {
    setWindowTitle("Colors");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(display::DefaultFont());

    GraphColoursGroup = new QGroupBox("Grafic colors", this);
    GraphColoursGroup->setGeometry(8, 8, 193, 137);
    // The numbers are the left and top of the swatch, then those of its label, measured within the
    // group box.
    Temp = AddSwatch(GraphColoursGroup, 16, 24, 50, 30, "Temperature line color");
    UpT = AddSwatch(GraphColoursGroup, 16, 60, 50, 66, "Hi limit line color");
    DownT = AddSwatch(GraphColoursGroup, 16, 96, 50, 102, "Low limit line color");

    PanelColoursGroup = new QGroupBox("Colors of temperature indicator", this);
    PanelColoursGroup->setGeometry(216, 8, 193, 265);
    ValueT = AddSwatch(PanelColoursGroup, 16, 22, 48, 28, "Temperature");
    NormalT = AddSwatch(PanelColoursGroup, 16, 62, 48, 68, "Admission temperature");
    LowerT = AddSwatch(PanelColoursGroup, 16, 102, 48, 108, "Low critical temperature");
    UpperT = AddSwatch(PanelColoursGroup, 16, 142, 48, 148, "High critical temperature");
    PassiveT = AddSwatch(PanelColoursGroup, 16, 184, 48, 190, "Not active");
    ErrorT = AddSwatch(PanelColoursGroup, 16, 222, 48, 228, "Error");

    // A first title only: FormCreate replaces it with the caption for the sensor's type.
    SensorCOD = new QGroupBox(SensorDesignCaption, this);
    SensorCOD->setGeometry(8, 152, 193, 121);
    Label10 = new QLabel("Serial number of sensor:", SensorCOD);
    Label10->move(28, 36);
    Label10->adjustSize();
    EditSN = new QLineEdit(SensorCOD);
    EditSN->setGeometry(28, 53, 137, 21);
    EditSN->setReadOnly(true);
    EditSN->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    // The limit also cuts text set by code, so a longer serial number would be shown shortened.
    EditSN->setMaxLength(SerialMaxLength);
    QPalette serialPalette = EditSN->palette();
    // Gives the read-only field the colour of a button in place of the usual edit background.
    serialPalette.setColor(QPalette::Base, serialPalette.color(QPalette::Button));
    EditSN->setPalette(serialPalette);
    new widgets::KeyFilter(EditSN, [this](char32_t key) { return EditCODKeyPress(key); });

    OkButton = new QPushButton("&OK", this);
    OkButton->setGeometry(103, 288, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton("&Cancel", this);
    CancelButton->setGeometry(239, 288, 75, 25);
    // Push buttons in a dialog are auto-default, so a focused Cancel would take the Enter key.
    // With this off, Enter still goes to the default button, OK.
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &ColoursDialog::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &ColoursDialog::CancelClick);

    // Comes last because it writes to the swatches, the group title and the serial number edit,
    // which must exist by then.
    FormCreate();
}

// The group box is the parent of both widgets and deletes them. The event filter is what makes a
// swatch react to a double-click; without it the colour could not be edited.
widgets::Panel* ColoursDialog::AddSwatch(QGroupBox* group, int left, int top, int labelLeft,
                                         int labelTop, const char* label) {
    auto* swatch = new widgets::Panel(group);
    swatch->setGeometry(left, top, SwatchSize, SwatchSize);
    swatch->installEventFilter(this);
    auto* caption = new QLabel(label, group);
    caption->move(labelLeft, labelTop);
    caption->adjustSize();
    return swatch;
}

Colour ColoursDialog::SwatchColour(const widgets::Panel* swatch) {
    // There is no separate field for an edited colour: the palette holds it, and OkClick reads it
    // back from here.
    return display::FromQColor(swatch->palette().color(QPalette::Window));
}

void ColoursDialog::SetSwatchColour(widgets::Panel* swatch, Colour colour) {
    // Changes a copy of the palette, so nothing shows until setPalette hands it back to the
    // swatch.
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, display::ToQColor(colour));
    swatch->setPalette(palette);
}

void ColoursDialog::FormCreate() {
    SetSwatchColour(Temp, m_colours.TempColor);
    SetSwatchColour(UpT, m_colours.HPTColor);
    SetSwatchColour(DownT, m_colours.LPTColor);
    // The text colour belongs to the panel, the other eight to m_colours; OkClick divides them the
    // same way.
    SetSwatchColour(ValueT, m_panel.Content().FontColor);
    SetSwatchColour(NormalT, m_colours.NormalColor);
    SetSwatchColour(LowerT, m_colours.LoTColor);
    SetSwatchColour(UpperT, m_colours.HiTColor);
    SetSwatchColour(PassiveT, m_colours.StopColor);
    SetSwatchColour(ErrorT, m_colours.ErrorColor);
    SensorCOD->setTitle(SensorCaption(m_sensor.SensorType));
    EditSN->setText(
        QString::fromStdString(bus::RomCodeText(m_sensor.SerialHigh, m_sensor.SerialLow)));
}

void ColoursDialog::TDblClick(widgets::Panel* swatch) {
    QColorDialog ColorDlg(display::ToQColor(SwatchColour(swatch)), this);
    // A cancelled colour dialog leaves the swatch as it was. An accepted one changes the swatch
    // alone; the program's colours wait for OkClick.
    if (ColorDlg.exec() == QDialog::Accepted)
        SetSwatchColour(swatch, display::FromQColor(ColorDlg.selectedColor()));
}

void ColoursDialog::OkClick() {
    // All nine are copied, changed or not; the panel's setter redraws only on a change.
    m_colours.TempColor = SwatchColour(Temp);
    m_colours.HPTColor = SwatchColour(UpT);
    m_colours.LPTColor = SwatchColour(DownT);
    m_panel.SetFontColor(SwatchColour(ValueT));
    m_colours.NormalColor = SwatchColour(NormalT);
    m_colours.LoTColor = SwatchColour(LowerT);
    m_colours.HiTColor = SwatchColour(UpperT);
    m_colours.StopColor = SwatchColour(PassiveT);
    m_colours.ErrorColor = SwatchColour(ErrorT);
    accept();
}

void ColoursDialog::CancelClick() { reject(); }

char32_t ColoursDialog::EditCODKeyPress(char32_t key) { return SerialNumberChar(key); }

bool ColoursDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the swatches are watched.
    auto* swatch = qobject_cast<widgets::Panel*>(watched);
    // The cast gives null for an object that is not a Panel, and the event type is tested before
    // the event is treated as a QMouseEvent. Other events and other mouse buttons go on to the
    // base class.
    if (swatch != nullptr && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        TDblClick(swatch);
        // Ends the event here, so the swatch does not get the double-click itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qm52::dialogs
