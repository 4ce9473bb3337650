// SPDX-License-Identifier: GPL-3.0-or-later
// A per-character filter for typed text, as an edit's key-press handler sees it: each typed
// character may pass, be replaced by another, or be dropped before the edit receives it.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qm52::widgets {

// Returns the character the edit receives, or 0 to drop it.
using CharFilter = std::function<char32_t(char32_t)>;

class KeyFilter : public QObject {
    Q_OBJECT
  public:
    // Filters the typed characters of target for as long as target lives.
    KeyFilter(QWidget* target, CharFilter filter);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CharFilter m_filter;
};

}  // namespace qm52::widgets
