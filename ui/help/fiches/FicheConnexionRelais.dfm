object FicheConnexionRelais: TKorTraductionEditeur
  Titre = 'Connexion au serveur'
  LargeurEditeur = 420
  HauteurEditeur = 200
  TypeCourant = KorAide
  TexteRiche = '<html><body><p><b>Le relais</b> transmet les connexions des post'#233's clients au serveur principal.</p><p>Voir <a href="https://www.example.org/aide">l'#39'aide en ligne</a>.</p></body></html>'
end
