#include "textnorm/src/itn/es/Electronic.h"
#include "textnorm/src/itn/es/Ordinal.h"
#include "textnorm/src/itn/es/Telephone.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishElectronicTag, Addresses) {
  test::expect_cases(itn_es_electronic_tag, std::vector<Case>{
      {"ana arroba correo", "ana@correo"},
      {"ana tres arroba correo", "ana3@correo"},
      {"ana diez arroba correo", "anadiez@correo"},
      {"ana punto pérez arroba correo", "ana.pérez@correo"},
      {"doble ve eme punto ejemplo punto es", "wm.ejemplo.es"},
      {"ese te u barra ele barra", "stu/l/"},
      {"ce dos puntos barra carpeta", "c:/carpeta"},
      {"carpeta barra datos punto txt", "carpeta/datos.txt"},
      {"i griega guion jota arroba ka punto com", "y-j@k.com"},
      {"signo igual uno signo de interrogación", kNone},
      {"ejemplo punto com", kNone},
      {"punto com", kNone},
  });
}

TEST(SpanishOrdinalTag, Ordinals) {
  test::expect_cases(itn_es_ordinal_tag, std::vector<Case>{
      {"primero", "primero"},
      {"Tercera", "tercera"},
      {"décimo", "10.º"},
      {"vigésima", "20.ª"},
      {"decimoprimer", "11.ᵉʳ"},
      {"centésimo", "100.º"},
      {"undécimo", "11.º"},
      {"vigésimo primero", "21.º"},
      {"vigésima primera", "21.ª"},
      {"vigésimo primer", "21.ᵉʳ"},
      {"décimo tercero", "13.º"},
      {"trigésimo segundo", "32.º"},
      {"(a) décimo", "(a) 10.º"},
      {"(b) vigésimo quinto", "(b) 25.º"},
      {"(a) primero", kNone},
      {"primero segundo", "3.º"},
      {"vigésimo perro", kNone},
      {"perro", kNone},
  });
}

TEST(SpanishTelephoneTag, Numbers) {
  test::expect_cases(itn_es_telephone_tag, std::vector<Case>{
      {"seis cero cero uno dos tres cuatro cinco seis", "600-123-456"},
      {"nueve uno dos tres cuatro cinco seis siete", "9123-4567"},
      {"uno dos tres cuatro cinco seis siete", "123-4567"},
      {"seis cero cero uno dos tres cuatro cinco seis siete", "600-123-4567"},
      {"más treinta y cuatro seis cero cero uno dos tres cuatro cinco seis", "+34-600-123-456"},
      {"más uno dos cero dos cinco cinco cinco uno dos uno dos", "+1-202-555-1212"},
      {"noventa y uno dos tres cuatro cinco seis siete ocho", "912-345-678"},
      {"triple cinco dos dos", "55522"},
      {"seis cero cero uno dos tres cuatro cinco seis extensión veinte", "600-123-456 ext. 20"},
      {"dos tres", "23"},
      {"cien dos", kNone},
      {"más", kNone},
      {"más cinco", kNone},
      {"extensión veinte", kNone},
      {"dos perros", kNone},
  });
}

}  // namespace
}  // namespace txnorm
