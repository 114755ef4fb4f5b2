#pragma once

#include <QWidget>

// The legend of the spectrogram's colours: a strip from Spectrogram::FloorDb at the left to TopDb
// at the right, with the levels every 20 dB under it.
class SpectrogramScale : public QWidget {
    Q_OBJECT

public:
    explicit SpectrogramScale(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
