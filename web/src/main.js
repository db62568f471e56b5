// The editor page's entry module. The core client is evaluated first: it
// asks the native core for the paper size, and a core that does not answer
// keeps the editor from starting.
import './core/client.js';
import '../styles/main.css';
import '../styles/dialogs.css';
import { startEditor } from './app/startup.js';

startEditor();
