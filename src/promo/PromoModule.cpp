// The promo library; its classes arrive with their own file pairs.
namespace zolto {
void promoModuleAnchor() {}
}
