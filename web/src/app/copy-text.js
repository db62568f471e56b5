// Puts a text on the system clipboard: the web view's clipboard call first,
// then the copy command on a hidden text area. Answers whether either one
// succeeded, so the caller reports a copy only when it happened.
export async function copyText(text, { clipboard, doc }) {
  try {
    if (!clipboard?.writeText) throw new Error('no clipboard');
    await clipboard.writeText(text);
    return true;
  } catch {
    return copyWithCommand(text, doc);
  }
}

function copyWithCommand(text, doc) {
  const area = doc.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.left = '-9999px';
  area.style.opacity = '0';
  doc.body.append(area);
  try {
    area.select();
    return doc.execCommand('copy') === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}
