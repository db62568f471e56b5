// The editor page's entry module.
import '../styles/main.css';
