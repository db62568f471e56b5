// The Adjust and Effects menus: one entry per catalogue effect, by its
// category, in catalogue order; an entry opens the effect dialog for it.
export function fillEffectMenus(doc, effectCatalog, openEffect) {
  const lists = { adjust: doc.getElementById('adjust-menu'), effect: doc.getElementById('effects-menu') };
  for (const effect of effectCatalog) {
    const list = lists[effect.category];
    if (!list) continue;
    const button = doc.createElement('button');
    button.type = 'button';
    button.setAttribute('role', 'menuitem');
    button.dataset.effect = effect.id;
    const text = doc.createElement('span');
    text.className = 'entry-text';
    text.textContent = effect.name;
    button.append(text);
    button.addEventListener('click', () => openEffect(effect));
    list.append(button);
  }
}
