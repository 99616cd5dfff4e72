// The animation library; its classes arrive with their own file pairs.
namespace zolto {
void animationModuleAnchor() {}
}
