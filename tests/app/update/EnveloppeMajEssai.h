#pragma once
// The update service's SOAP answer around a "MiseAJour" document, as the
// test servers give it.

#include <QByteArray>

namespace sorv::test {

inline QByteArray EnveloppeMaj(const QByteArray& AReponse)
{
    QByteArray echappee = AReponse;
    echappee.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><NS1:DemanderURLMiseAJourResponse xmlns:NS1=\"urn:InfosDynamiques\"><return>"
           "<FReponse>" +
           echappee + "</FReponse></return></NS1:DemanderURLMiseAJourResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace sorv::test
