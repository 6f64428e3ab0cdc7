#pragma once
// Serialises commands into the bytes of one commands section, and reads and
// applies the commands of such bytes (a notification order's payload).

#include "store/netbase/CommandeModification.h"
#include "store/netbase/NetFormatter.h"

#include <memory>

namespace sorv {

class TLectureEcritureCommandesModifications {
public:
    TLectureEcritureCommandesModifications(IListeNetFormatterClass* AListe, IContexteSerialisation* AContexte);
    ~TLectureEcritureCommandesModifications();
    TLectureEcritureCommandesModifications(const TLectureEcritureCommandesModifications&) = delete;
    TLectureEcritureCommandesModifications& operator=(const TLectureEcritureCommandesModifications&) = delete;

    void SerialiserCommande(TCommandeModification* ACommande, TypeCommandeSerialisee& ACommandeSerialisee);
    // Every command is applied, in order, even after a failed one; the
    // failures of reading and applying come back gathered in AResultat.
    // An exception while reading a command ends the loop and goes on.
    void LireCommandes(const QByteArray& AOctets, IPtr<IResultat>& AResultat);

private:
    IPtr<IListeNetFormatterClass> FListeNetFormatterClass;
    IPtr<IContexteSerialisation> FContexteSerialisation;
    std::unique_ptr<TMemoryStream> FStreamTravail;
    Possede<TBinaryFormatter> FFormatter;
    Possede<TNetFormatter> FNetFormatter;
    bool FEnCours = false;
};

} // namespace sorv
