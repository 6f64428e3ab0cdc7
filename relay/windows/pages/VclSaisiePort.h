#pragma once
// Checks of a listening port typed by the administrator: a number or a
// service name of the system's services file, classed by range. Shared by
// the connection-parameters page and the client-connection frames.

#include <QString>

#include <cstdint>

namespace sorv {

// 0 dynamic range (49152..65535), 1 unknown service name, 2 invalid port,
// 3 reserved port (1..49151).
constexpr uint8_t CP_PortDynamique = 0;
constexpr uint8_t CP_ServiceInconnu = 1;
constexpr uint8_t CP_PortInvalide = 2;
constexpr uint8_t CP_PortReserve = 3;

// AProtocole: 0 UDP, 1 TCP, any other value none.
uint8_t ClasserPort(const QString& ATexte, uint8_t AProtocole, int64_t& APort);
// The message shown for the class, empty for a dynamic port.
QString MessageClassePort(uint8_t AClasse, const QString& ATexte, int64_t APort);
// Every class but the invalid port is accepted.
inline bool ClasseAcceptee(uint8_t AClasse) { return AClasse != CP_PortInvalide; }
// Spaces typed inside the number ("4 9 6 0 0") are dropped.
QString NettoyerSaisiePort(const QString& ATexte);

// Shows the class's message (information, OK) and answers the acceptance.
bool VerifierPort(const QString& ATexte, uint8_t AProtocole, bool AModal);

} // namespace sorv

#include <functional>

class QAbstractItemView;
class QWidget;
class QRect;

namespace sorv {

// The in-place text entry used by SaisirPort; replaceable for tests. True
// with the text when validated, False when cancelled.
using TSaisieTexteSurPlace = std::function<bool(QWidget*, const QRect&, QString&)>;
TSaisieTexteSurPlace& SaisieTexteSurPlace();

// An in-place entry over ARect of AControle (at most 30 characters); on
// validation the spaces are removed and the port checked. AAnnule tells a
// cancelled entry. ATexte gets the entered text only when accepted.
bool SaisirPort(QString& ATexte, uint8_t AProtocole, QWidget* AControle, const QRect& ARect, bool& AAnnule);
// The same over a control's rectangle, or over a list cell's.
bool SaisirPortSurRect(QString& ATexte, uint8_t AProtocole, QWidget* AControle, const QRect& ARect, bool& AAnnule);
bool SaisirPortDansCellule(QString& ATexte, uint8_t AProtocole, QAbstractItemView* AListe, int ALigne, int AColonne,
                           bool& AAnnule);

} // namespace sorv
