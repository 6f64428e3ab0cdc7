object FicheCafe: TKorTraductionEditeur
  Titre = 'Caf'#233
  TexteRiche = '<html><body><p>Une fiche d'#39'exemple.</p></body></html>'
end
