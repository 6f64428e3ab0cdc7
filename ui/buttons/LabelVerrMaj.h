#pragma once
// The warning placed next to password fields: a small picture and "La
// touche Verr. Maj. est active", shown exactly while Caps Lock is on.

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sorv {

inline const QString KorLabelVerrMaj_RS_TexteAvertissement = QStringLiteral("La touche Verr. Maj. est active");

// The Caps Lock key state as the system reports it to the user-interface
// thread: bit 0 toggled, bit 15 (negative) held down.
using TEtatToucheVerrMaj = std::function<int16_t()>;

// The display's state (X11); 0 where the platform cannot tell.
int16_t EtatVerrMajSysteme();

class TKorLabelVerrMaj : public QWidget {
public:
    explicit TKorLabelVerrMaj(QWidget* AOwner = nullptr, TEtatToucheVerrMaj AEtat = EtatVerrMajSysteme);

    // Visible exactly when the lock is on and the key not held.
    void MettreAJourVisibilite();
    static bool VerrMajActive(int16_t AEtat) { return AEtat > 0; }
    QTimer& Minuterie() { return FMinuterie; }
    const QImage& Image() const { return FImage; }
    // Paints at the size the text and picture need (and takes that size).
    QImage Rendu();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TEtatToucheVerrMaj FEtat;
    QImage FImage;
    QTimer FMinuterie;
};

} // namespace sorv
