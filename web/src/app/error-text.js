// The text a failure shows the user: the error's message, or the thrown
// value itself when it carries none.
export function errorText(error) {
  if (error && typeof error.message === 'string' && error.message !== '') return error.message;
  return String(error);
}
