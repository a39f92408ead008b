/*
 * Gives each marker its colour in its constructor and its class record: name, TGLSphere as base, a
 * factory and the properties streamed beyond the sphere's. Entrees are red, reperes blue, passages
 * yellow.
 */
#include "world/markers.h"

#include "scene/property_helpers.h"

namespace zelmor {

namespace {
// Factory shared by the three records, returning a fresh default marker.
template <class T>
ObjectPtr Make() {
  return std::make_unique<T>();
}
}  // namespace

TEntree::TEntree() {
  Material.FrontProperties.Diffuse = {1, 0, 0, 1};
}
TRepere::TRepere() {
  Material.FrontProperties.Diffuse = {0, 0, 1, 1};
}
TPassage::TPassage() {
  Material.FrontProperties.Diffuse = {1, 1, 0, 1};
}

const ClassInfo& TEntree::StaticClass() {
  using T = TEntree;
  // A function-local static, made once on first call and returned by reference, so every caller
  // shares one record.
  static const ClassInfo info{"TEntree",
                              &TGLSphere::StaticClass(),
                              Make<T>,
                              {props::Integer<T>(
                                  "Numero", [](T & o) -> auto& { return o.Numero; })}};
  return info;
}

const ClassInfo& TRepere::StaticClass() {
  using T = TRepere;
  static const ClassInfo info{"TRepere",
                              &TGLSphere::StaticClass(),
                              Make<T>,
                              {props::Text<T>(
                                  "Texte", [](T & o) -> auto& { return o.Texte; })}};
  return info;
}

const ClassInfo& TPassage::StaticClass() {
  using T = TPassage;
  // Passages stream two integers, in this order.
  static const ClassInfo info{
      "TPassage",
      &TGLSphere::StaticClass(),
      Make<T>,
      {props::Integer<T>(
           "Niveau", [](T & o) -> auto& { return o.Niveau; }),
       props::Integer<T>(
           "NumeroDEntree", [](T & o) -> auto& { return o.NumeroDEntree; })}};
  return info;
}

}  // namespace zelmor
