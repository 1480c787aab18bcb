Etiquetas del encabezado del informe (español)
Taller
Técnico
Teléfono
Fax
Móvil
Código postal
Correo
Ciudad
Sitio web
Dirección
País
NIF
