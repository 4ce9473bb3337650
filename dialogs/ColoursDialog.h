// SPDX-License-Identifier: GPL-3.0-or-later
// The colors dialog "Colors": the graph's three line colours and the value panel's six
// colours on swatches, edited as copies and written back by OK; also the sensor type and
// serial number that the last search found.
#pragma once

#include <QDialog>

#include "bus/SensorIdentity.h"
#include "measure/MeasureTypes.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm52::display {
class ValuePanel;
}

namespace qm52::widgets {
class Panel;
}

namespace qm52::dialogs {

class ColoursDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows colours and the value panel's text colour and, with OK, changes them; shows
    // sensor, the one the last search found.
    ColoursDialog(QWidget* owner, measure::DisplayColours& colours, display::ValuePanel& panel,
                  const bus::SensorIdentity& sensor);

    QGroupBox* GraphColoursGroup;
    widgets::Panel* Temp;
    widgets::Panel* UpT;
    widgets::Panel* DownT;
    QGroupBox* PanelColoursGroup;
    widgets::Panel* ValueT;
    widgets::Panel* NormalT;
    widgets::Panel* LowerT;
    widgets::Panel* UpperT;
    widgets::Panel* PassiveT;
    widgets::Panel* ErrorT;
    QGroupBox* SensorCOD;
    QLabel* Label10;
    QLineEdit* EditSN;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // A swatch's colour is its background, as on a panel.
    static measure::Colour SwatchColour(const widgets::Panel* swatch);
    static void SetSwatchColour(widgets::Panel* swatch, measure::Colour colour);

    void FormCreate();
    void TDblClick(widgets::Panel* swatch);
    void OkClick();
    void CancelClick();
    char32_t EditCODKeyPress(char32_t key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A swatch and its label in a group box; a double-click on it runs TDblClick.
    widgets::Panel* AddSwatch(QGroupBox* group, int left, int top, int labelLeft, int labelTop,
                              const char* label);

    measure::DisplayColours& m_colours;
    display::ValuePanel& m_panel;
    const bus::SensorIdentity& m_sensor;
};

}  // namespace qm52::dialogs
